#pragma once

#include <memory>
#include <string>

#include "platform/foundation/StringUtilities.h"
#include "platform/uikit/Forward.h"

namespace ui {

// What a text field asks and tells its delegate; every method is optional (the defaults allow
// everything and do nothing). Ranges count bytes of the UTF-8 text.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(const std::shared_ptr<TextField>& textField) { return true; }
    virtual void textFieldDidBeginEditing(const std::shared_ptr<TextField>& textField) { }
    virtual bool textFieldShouldEndEditing(const std::shared_ptr<TextField>& textField) { return true; }
    virtual void textFieldDidEndEditing(const std::shared_ptr<TextField>& textField) { }
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<TextField>& textField,
        ns::Range range, const std::string& replacement)
    {
        return true;
    }
    virtual bool textFieldShouldClear(const std::shared_ptr<TextField>& textField) { return true; }
    virtual bool textFieldShouldReturn(const std::shared_ptr<TextField>& textField) { return true; }
};

}
