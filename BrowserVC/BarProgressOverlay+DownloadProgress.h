#pragma once

#include <memory>

namespace components {
class BarProgressOverlay;
}

namespace net {
class DownloadOperation;
}

// Ties a bar overlay to a download.
namespace BarProgressOverlayDownloadProgress {

// Replaces the operation's download-progress block with one that first calls the block it had
// (if any) with the same figures, then queues the bar's update on the main queue: total read ÷
// expected total, in single precision, when the expected total is above 0 and the overlay is
// still alive (it is held weakly). Without a known length the bar stays as it is. `animated`
// plays no part.
void setProgressWithDownloadProgressOfOperation(
    const std::shared_ptr<components::BarProgressOverlay>& overlay,
    const std::shared_ptr<net::DownloadOperation>& operation, bool animated);

}
