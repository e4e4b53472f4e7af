#pragma once

#include <memory>

#include "platform/uikit/Forward.h"
#include "platform/uikit/Touch.h"

namespace ui {

// A touch event: every touch on the screen at the moment and when it happened. A value passed
// alongside the touches that changed.
class Event {
public:
    Event(TouchSet allTouches, double timestamp)
        : m_allTouches(std::move(allTouches))
        , m_timestamp(timestamp)
    {
    }

    const TouchSet& allTouches() const { return m_allTouches; }
    double timestamp() const { return m_timestamp; }

    // The touches that belong to a view (began in it).
    TouchSet touchesForView(const View* view) const;

private:
    TouchSet m_allTouches;
    double m_timestamp = 0;
};

}
