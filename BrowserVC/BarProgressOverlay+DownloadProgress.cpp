#include "BrowserVC/BarProgressOverlay+DownloadProgress.h"
#include "platform/components/BarProgressOverlay.h"
#include "platform/foundation/Dispatch.h"
#include "platform/net/DownloadOperation.h"

namespace BarProgressOverlayDownloadProgress {

void setProgressWithDownloadProgressOfOperation(
    const std::shared_ptr<components::BarProgressOverlay>& overlay,
    const std::shared_ptr<net::DownloadOperation>& operation, bool)
{
    std::weak_ptr<components::BarProgressOverlay> weakOverlay = overlay;
    auto previous = operation->downloadProgressBlock();
    operation->setDownloadProgressBlock(
        [weakOverlay, previous](
            std::size_t bytesRead, std::int64_t totalBytesRead, std::int64_t totalBytesExpectedToRead) {
            if (previous)
                previous(bytesRead, totalBytesRead, totalBytesExpectedToRead);
            ns::dispatchAsyncMain([weakOverlay, totalBytesRead, totalBytesExpectedToRead] {
                auto overlay = weakOverlay.lock();
                if (totalBytesExpectedToRead > 0 && overlay)
                    overlay->setProgress(
                        static_cast<float>(totalBytesRead) / static_cast<float>(totalBytesExpectedToRead));
            });
        });
}

}
