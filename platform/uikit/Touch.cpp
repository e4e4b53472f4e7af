/*
 * Creates and updates touch records. The factory fills in the location, tap count and timestamp.
 * moveTo shifts the current location into the previous one before storing the new one. Conversions
 * into a view start from window coordinates. Recognisers are held weakly, and only the live ones
 * are returned.
 */
#include "platform/uikit/Touch.h"

#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace ui {

// The previous location starts equal to the current one, so the first move's delta is measured
// from touch-down.
std::shared_ptr<Touch> Touch::touchInWindow(const std::shared_ptr<Window>& window, cg::Point location, int tapCount, double timestamp)
{
    std::shared_ptr<Touch> touch(new Touch);
    touch->m_window = window;
    touch->m_location = location;
    touch->m_previousLocation = location;
    touch->m_tapCount = tapCount;
    touch->m_timestamp = timestamp;
    return touch;
}

// Expired entries are skipped in the result but stay in the stored list.
std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const
{
    std::vector<std::shared_ptr<GestureRecognizer>> result;
    for (auto& weak : m_recognizers) {
        if (auto recognizer = weak.lock())
            result.push_back(std::move(recognizer));
    }
    return result;
}

cg::Point Touch::locationInView(const std::shared_ptr<const View>& view) const
{
    if (!view)
        return m_location;
    // If the window is gone, the conversion starts from the root coordinates of the view's own
    // tree.
    return view->convertPointFromView(m_location, m_window.lock());
}

cg::Point Touch::previousLocationInView(const std::shared_ptr<const View>& view) const
{
    if (!view)
        return m_previousLocation;
    return view->convertPointFromView(m_previousLocation, m_window.lock());
}

void Touch::moveTo(cg::Point location, double timestamp)
{
    // This order matters: writing the location first would make the previous and current locations
    // equal.
    m_previousLocation = m_location;
    m_location = location;
    m_timestamp = timestamp;
}

void Touch::setGestureRecognizers(const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers)
{
    // Replaces the whole list with weak references.
    m_recognizers.assign(recognizers.begin(), recognizers.end());
}

}
