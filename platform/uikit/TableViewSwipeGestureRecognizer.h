#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/PanGestureRecognizer.h"

namespace ui {

// A table's swipe on a row: a pan that begins only when its predicate accepts the touch-down
// point and the movement so far (both in window coordinates). It remembers where its touch went
// down, which also tells the table's scroll pan which way the finger is going.
class TableViewSwipeGestureRecognizer : public PanGestureRecognizer {
public:
    using Predicate = std::function<bool(cg::Point touchDown, cg::Point movement)>;

    static std::shared_ptr<TableViewSwipeGestureRecognizer> initWithPredicate(Predicate predicate);

    // Where the current touch went down, in window coordinates; none between touches.
    std::optional<cg::Point> touchDownLocation() const { return m_touchDown; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    TableViewSwipeGestureRecognizer() = default;
    bool canBeginAt(cg::Point windowPoint, cg::Point movement) const override;

private:
    Predicate m_predicate;
    std::optional<cg::Point> m_touchDown;
};

}
