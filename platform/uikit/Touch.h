#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/uikit/Forward.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// One finger on the screen, from touch-down to lift-off: its place in the window, the view it
// first touched (found by hit testing) and the gesture recognisers that see it. Main thread only.
class Touch {
public:
    static std::shared_ptr<Touch> touchInWindow(const std::shared_ptr<Window>& window, cg::Point location, int tapCount, double timestamp);

    TouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }
    double timestamp() const { return m_timestamp; }

    // The hit-tested view (empty when the touch began outside every view) and its window.
    std::shared_ptr<View> view() const { return m_view.lock(); }
    std::shared_ptr<Window> window() const { return m_window.lock(); }
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

    // The location in the coordinates of `view` (the window's when empty).
    cg::Point locationInView(const std::shared_ptr<const View>& view) const;
    cg::Point previousLocationInView(const std::shared_ptr<const View>& view) const;

    // Window coordinates.
    cg::Point locationInWindow() const { return m_location; }

    // Updates, by the window that delivers the touch.
    void moveTo(cg::Point location, double timestamp);
    void setPhase(TouchPhase phase) { m_phase = phase; }
    void setView(const std::shared_ptr<View>& view) { m_view = view; }
    void setGestureRecognizers(const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers);

protected:
    Touch() = default;

private:
    TouchPhase m_phase = TouchPhaseBegan;
    int m_tapCount = 1;
    double m_timestamp = 0;
    cg::Point m_location;
    cg::Point m_previousLocation;
    std::weak_ptr<Window> m_window;
    std::weak_ptr<View> m_view;
    std::vector<std::weak_ptr<GestureRecognizer>> m_recognizers;
};

}
