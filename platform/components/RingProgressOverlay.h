#pragma once

#include <memory>
#include <string>

#include "platform/components/ProgressOverlay.h"
#include "platform/components/RingProgressView.h"

namespace components {

// A progress overlay with a ring and a status text under it. The ring shows the progress set
// on the overlay, and the tick (or cross) of performAction once the work is over; the overlay
// keeps the ring's size (60 x 60 by default) and centres it in its panel.
//
//     auto hud = RingProgressOverlay::initWithProgressView(RingProgressView::init());
//     view->addSubview(hud);
//     hud->setStatus("Processing");
//     hud->show(true);
class RingProgressOverlay : public ProgressOverlay {
public:
    // Around the ring given (a new 60 x 60 one when none is).
    static std::shared_ptr<RingProgressOverlay> initWithProgressView(std::shared_ptr<RingProgressView> progressView);

    const std::shared_ptr<RingProgressView>& progressView() const { return m_progressView; }

    const std::string& status() const;
    void setStatus(std::string status);

    float progress() const { return m_progressView->progress(); }
    void setProgress(float progress, bool animated);

    RingProgressAction action() const { return m_progressView->action(); }
    // Shows the action's glyph in the ring (none clears it).
    void performAction(RingProgressAction action, bool animated);

protected:
    RingProgressOverlay() = default;
    cg::Size layoutPanel() override;

private:
    std::shared_ptr<RingProgressView> m_progressView;
    std::shared_ptr<ui::Label> m_statusLabel;
};

}
