/*
 * Picks out the event's touches whose view is the given one, comparing raw pointers.
 */
#include "platform/uikit/Event.h"

namespace ui {

TouchSet Event::touchesForView(const View* view) const
{
    TouchSet result;
    for (auto& touch : m_allTouches) {
        if (touch->view().get() == view)
            result.push_back(touch);
    }
    return result;
}

}
