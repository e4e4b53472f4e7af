#pragma once

#include "platform/uikit/PanGestureRecognizer.h"

namespace ui {

// A pan that begins only at an edge of the screen (within 20 points of it), moving away from it.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    static constexpr double kEdgeWidth = 20;

    static std::shared_ptr<ScreenEdgePanGestureRecognizer> init();
    template<typename T, typename Method>
    static std::shared_ptr<ScreenEdgePanGestureRecognizer> initWithTarget(const std::shared_ptr<T>& target, Method method)
    {
        auto recognizer = init();
        recognizer->addTarget(target, method);
        return recognizer;
    }

    RectEdges edges() const { return m_edges; }
    void setEdges(RectEdges edges) { m_edges = edges; }

protected:
    ScreenEdgePanGestureRecognizer() = default;
    bool canBeginAt(cg::Point windowPoint, cg::Point movement) const override;

private:
    RectEdges m_edges = RectEdgeLeft;
};

}
