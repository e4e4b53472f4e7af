#pragma once

#include <memory>

#include "platform/components/CircularProgressView.h"

namespace components {

// What a ring progress view shows inside its ring once the work is over.
enum class RingProgressAction {
    None,
    Success, // a tick
    Failure, // a cross
};

// The progress ring of a progress overlay: a thick white ring over a faint track, filling
// clockwise from the top, with room inside for the tick or cross of a finished action.
// 60 x 60 points unless framed otherwise.
class RingProgressView : public CircularProgressView {
public:
    static constexpr double kDefaultRingSize = 60;

    static std::shared_ptr<RingProgressView> init();
    static std::shared_ptr<RingProgressView> initWithFrame(const cg::Rect& frame);

    RingProgressAction action() const { return m_action; }
    void setAction(RingProgressAction action);

    cg::Size sizeThatFits(cg::Size size) const override { return { kDefaultRingSize, kDefaultRingSize }; }
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    RingProgressView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;

private:
    RingProgressAction m_action = RingProgressAction::None;
};

}
