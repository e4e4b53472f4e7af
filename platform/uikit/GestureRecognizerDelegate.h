/*
 * Defaults let a recogniser begin and receive every touch, and refuse recognition alongside
 * another recogniser. A delegate therefore overrides only the answers it wants to change.
 */
#pragma once

#include <memory>

#include "platform/uikit/Forward.h"

namespace ui {

// What a gesture recogniser asks its delegate; every method is optional.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;

    virtual bool gestureRecognizerShouldBegin(const std::shared_ptr<GestureRecognizer>& recognizer) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(const std::shared_ptr<GestureRecognizer>& recognizer,
        const std::shared_ptr<Touch>& touch)
    {
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        const std::shared_ptr<GestureRecognizer>& recognizer, const std::shared_ptr<GestureRecognizer>& other)
    {
        return false;
    }
};

}
