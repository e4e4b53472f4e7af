#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Size.h"
#include "platform/media/Time.h"

namespace av {
class URLAsset;
}

// Pictures of an asset's video track at given times, for the media item's thumbnails: the first
// frame at or after the time (the last one when the time lies beyond the end), decoded with
// FFmpeg. An asset without a video track (any audio file) fails with "Cannot Open".
class CVAssetImageGenerator : public std::enable_shared_from_this<CVAssetImageGenerator> {
public:
    enum class Result {
        Succeeded,
        Failed,
        Cancelled,
    };
    // Called once per requested time, on the thread on which the asset finished loading its tracks.
    using CompletionHandler = std::function<void(av::Time requestedTime, cg::ImagePtr image, av::Time actualTime,
        Result result, std::optional<ns::Error> error)>;

    static std::shared_ptr<CVAssetImageGenerator> assetImageGeneratorWithAsset(std::shared_ptr<av::URLAsset> asset);

    const std::shared_ptr<av::URLAsset>& asset() const { return m_asset; }
    // Whether pictures are turned the way the track asks to be shown (its display matrix).
    bool appliesPreferredTrackTransform() const { return m_appliesPreferredTrackTransform; }
    void setAppliesPreferredTrackTransform(bool applies) { m_appliesPreferredTrackTransform = applies; }
    // The largest picture given, keeping the picture's proportions; zero for the frame's own size.
    cg::Size maximumSize() const { return m_maximumSize; }
    void setMaximumSize(cg::Size size) { m_maximumSize = size; }

    // The picture at a time, read on the calling thread; or why there is none.
    std::variant<cg::ImagePtr, ns::Error> copyCGImageAtTime(av::Time requestedTime, av::Time* actualTime = nullptr) const;

    // Loads the tracks asynchronously, then answers each time in order. The generator stays alive
    // until every time has been answered.
    void generateCGImagesAsynchronouslyForTimes(std::vector<av::Time> requestedTimes, CompletionHandler handler);
    // The times of earlier requests not yet answered are answered as cancelled.
    void cancelAllCGImageGeneration() { ++m_cancelGeneration; }

protected:
    explicit CVAssetImageGenerator(std::shared_ptr<av::URLAsset> asset)
        : m_asset(std::move(asset))
    {
    }

private:
    const std::shared_ptr<av::URLAsset> m_asset;
    bool m_appliesPreferredTrackTransform = false; // set before generating
    cg::Size m_maximumSize; // set before generating
    std::atomic<std::uint64_t> m_cancelGeneration { 0 }; // a request made before the last cancel is cancelled
};
