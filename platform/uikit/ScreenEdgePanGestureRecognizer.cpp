/*
 * Decides whether an edge pan may start: the touch must lie within kEdgeWidth of an enabled edge
 * of the owning view's window, with its first movement running mostly along the axis away from
 * that edge. Without a view or a window, no pan starts.
 */
#include "platform/uikit/ScreenEdgePanGestureRecognizer.h"

#include <cmath>

#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace ui {

std::shared_ptr<ScreenEdgePanGestureRecognizer> ScreenEdgePanGestureRecognizer::init()
{
    return std::shared_ptr<ScreenEdgePanGestureRecognizer>(new ScreenEdgePanGestureRecognizer);
}

bool ScreenEdgePanGestureRecognizer::canBeginAt(cg::Point point, cg::Point movement) const
{
    auto owner = view();
    auto window = owner ? owner->window() : nullptr;
    if (!window)
        return false;
    cg::Rect screen = window->bounds();
    // Ties count as horizontal, so a 45-degree first movement can start only a left or right edge
    // pan. For example, a touch at x 15 in a window starting at 0, moving (+3, +3), starts a left
    // pan because 15 is within 20.
    bool horizontal = std::abs(movement.x) >= std::abs(movement.y);
    if ((m_edges & RectEdgeLeft) && horizontal && movement.x > 0 && point.x - screen.minX() <= kEdgeWidth)
        return true;
    if ((m_edges & RectEdgeRight) && horizontal && movement.x < 0 && screen.maxX() - point.x <= kEdgeWidth)
        return true;
    if ((m_edges & RectEdgeTop) && !horizontal && movement.y > 0 && point.y - screen.minY() <= kEdgeWidth)
        return true;
    if ((m_edges & RectEdgeBottom) && !horizontal && movement.y < 0 && screen.maxY() - point.y <= kEdgeWidth)
        return true;
    return false;
}

}
