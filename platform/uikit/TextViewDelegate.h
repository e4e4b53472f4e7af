#pragma once

#include <memory>
#include <string>

#include "platform/foundation/StringUtilities.h"
#include "platform/uikit/Forward.h"

namespace ui {

// What a text view asks and tells its delegate; every method is optional (the defaults allow
// everything and do nothing). Ranges count bytes of the UTF-8 text.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;

    virtual bool textViewShouldBeginEditing(const std::shared_ptr<TextView>& textView) { return true; }
    virtual void textViewDidBeginEditing(const std::shared_ptr<TextView>& textView) { }
    virtual bool textViewShouldEndEditing(const std::shared_ptr<TextView>& textView) { return true; }
    virtual void textViewDidEndEditing(const std::shared_ptr<TextView>& textView) { }
    virtual bool textViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<TextView>& textView, ns::Range range,
        const std::string& text)
    {
        return true;
    }
    virtual void textViewDidChange(const std::shared_ptr<TextView>& textView) { }
};

}
