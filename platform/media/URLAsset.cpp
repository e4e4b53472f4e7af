/*
 * Loads an asset's media and metadata lazily from a file URL. openSource turns the URL into an
 * opened MediaSource or an error. loadMedia and loadMetadata each fill their part once, under
 * their own load lock, and publish the results and a PartState under m_lock. The getters trigger
 * the load they need and copy the results out. loadValuesAsynchronouslyForKeys runs those same
 * loads on a worker, and m_pending plus m_cancelGeneration let statusOfValueForKey report keys
 * still loading or cancelled.
 */
#include "platform/media/URLAsset.h"

#include <algorithm>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/WorkerThreads.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MetadataConstants.h"

namespace av {

namespace {

constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr long kURLErrorUnsupportedURL = -1002;
constexpr long kURLErrorFileDoesNotExist = -1100;
constexpr long kURLErrorNoPermissionsToReadFile = -1102;

// Maps a source problem to the error a failed load reports. NotRegularFile, NotMedia and any value
// outside the switch fall through to the "format not supported" error after it.
ns::Error errorFor(MediaSource::Problem problem)
{
    using Problem = MediaSource::Problem;
    switch (problem) {
    case Problem::NotFound:
        return ns::Error::make(kURLErrorDomain, kURLErrorFileDoesNotExist, "The requested URL was not found on this server.");
    case Problem::Unreadable:
        return ns::Error::make(kURLErrorDomain, kURLErrorNoPermissionsToReadFile,
            "You do not have permission to access the requested resource.");
    case Problem::Damaged: {
        auto error = mediaError(MediaErrorFileFormatNotRecognized, "Cannot Open");
        error.userInfo["NSLocalizedFailureReason"] = ns::Value("The file is damaged.");
        return error;
    }
    case Problem::NotRegularFile:
    case Problem::NotMedia:
        break;
    }
    auto error = mediaError(MediaErrorFileFormatNotRecognized, "Cannot Open");
    error.userInfo["NSLocalizedFailureReason"] = ns::Value("This media format is not supported.");
    return error;
}

// Only the ID3 and iTunes key spaces have a format; any other key space gives an empty view, which
// callers treat as "no format".
std::string_view formatOfKeySpace(std::string_view keySpace)
{
    if (keySpace == AVMetadataKeySpaceID3)
        return AVMetadataFormatID3Metadata;
    if (keySpace == AVMetadataKeySpaceiTunes)
        return AVMetadataFormatiTunesMetadata;
    return {};
}

}

// Built with new because the constructor is protected, so std::make_shared cannot reach it.
std::shared_ptr<URLAsset> URLAsset::URLAssetWithURL(std::optional<ns::URL> url, ns::Dictionary options)
{
    return std::shared_ptr<URLAsset>(new URLAsset(std::move(url), std::move(options)));
}

URLAsset::URLAsset(std::optional<ns::URL> url, ns::Dictionary options)
    : m_url(std::move(url))
    , m_options(std::move(options))
{
}

std::optional<std::filesystem::path> URLAsset::hostPath() const
{
    // Only a file URL has a host file; an absent or non-file URL gives nullopt.
    if (!m_url || !m_url->isFileURL())
        return std::nullopt;
    return ns::DeviceRoot::hostPath(m_url->path());
}

// Maps a key to the part whose load supplies it; an unknown key gives nullopt, which
// statusOfValueForKey reports as a failure.
std::optional<URLAsset::Part> URLAsset::partOfKey(std::string_view key)
{
    if (key == "tracks" || key == "duration" || key == "playable")
        return Part::Media;
    if (key == "commonMetadata" || key == "metadata" || key == "availableMetadataFormats")
        return Part::Metadata;
    return std::nullopt;
}

std::variant<std::shared_ptr<const MediaSource>, ns::Error> URLAsset::openSource() const
{
    if (!m_url || !m_url->isFileURL())
        return ns::Error::make(kURLErrorDomain, kURLErrorUnsupportedURL, "unsupported URL");
    const auto host = hostPath();
    // A URL that DeviceRoot cannot map to a host path is reported like a missing file.
    auto source = host ? MediaSource::open(*host) : MediaSource::Problem::NotFound;
    if (auto* problem = std::get_if<MediaSource::Problem>(&source))
        return errorFor(*problem);
    return std::get<std::shared_ptr<const MediaSource>>(std::move(source));
}

void URLAsset::load(Part part) const
{
    if (part == Part::Media)
        loadMedia();
    else
        loadMetadata();
}

void URLAsset::loadMedia() const
{
    // The load lock makes concurrent callers of the media part wait, so the file is read once.
    // m_lock is held only briefly, so other state stays readable while reading. A second caller
    // waits here, then sees loaded and returns.
    std::lock_guard loading(m_mediaLoadLock);
    {
        std::lock_guard guard(m_lock);
        if (m_media.loaded)
            return;
    }
    std::optional<ns::Error> error;
    std::vector<std::shared_ptr<AssetTrack>> tracks;
    Time duration = Time::zero();
    auto source = openSource();
    if (auto* failure = std::get_if<ns::Error>(&source)) {
        error = std::move(*failure);
    } else {
        // Precise timing only when the option is present and its value is a true bool; a non-bool
        // value counts as false.
        const bool precise = m_options.count(std::string(AVURLAssetPreferPreciseDurationAndTimingKey))
            && m_options.at(std::string(AVURLAssetPreferPreciseDurationAndTimingKey)).asBool().value_or(false);
        auto found = std::get<std::shared_ptr<const MediaSource>>(source)->tracks(precise);
        if (auto* problem = std::get_if<MediaSource::Problem>(&found)) {
            error = errorFor(*problem);
        } else {
            // Tracks refer to their asset weakly; a const asset hands out a non-const owner.
            auto self = std::const_pointer_cast<URLAsset>(shared_from_this());
            for (const auto& t : std::get<std::vector<MediaSource::Track>>(found)) {
                AssetTrack::Properties p;
                p.trackID = t.trackID;
                p.mediaType = t.mediaType;
                p.naturalTimeScale = t.naturalTimeScale;
                // Each track starts at zero in its own time scale; a non-positive scale falls back
                // to 1 so the start stays valid.
                p.timeRange = TimeRange::make(Time::make(0, t.naturalTimeScale > 0 ? t.naturalTimeScale : 1), t.duration);
                p.streamIndex = t.streamIndex;
                // The asset duration is the latest track end; for tracks ending at 10 s and 12 s
                // it is 12 s, and with no tracks it stays zero.
                duration = std::max(duration, p.timeRange.end());
                tracks.push_back(AssetTrack::trackWithProperties(self, std::move(p)));
            }
        }
    }
    std::lock_guard guard(m_lock);
    m_tracks = std::move(tracks);
    m_duration = duration;
    // A failed load is still marked loaded, with its error, so later calls do not retry and the
    // status reports Failed.
    m_media = { true, std::move(error) };
}

void URLAsset::loadMetadata() const
{
    // Same scheme as loadMedia, with its own lock, so loading metadata never waits for media
    // loading.
    std::lock_guard loading(m_metadataLoadLock);
    {
        std::lock_guard guard(m_lock);
        if (m_metadataState.loaded)
            return;
    }
    std::optional<ns::Error> error;
    MetadataItems items;
    std::vector<std::string> formats;
    auto source = openSource();
    if (auto* failure = std::get_if<ns::Error>(&source)) {
        error = std::move(*failure);
    } else {
        items = std::get<std::shared_ptr<const MediaSource>>(source)->metadata();
        for (const auto& item : items) {
            const auto format = formatOfKeySpace(item->keySpace().value_or(""));
            // Formats are kept in first-seen order without duplicates. Key spaces ID3, iTunes, ID3
            // give the ID3 format, then the iTunes format.
            if (!format.empty() && std::find(formats.begin(), formats.end(), format) == formats.end())
                formats.emplace_back(format);
        }
    }
    std::lock_guard guard(m_lock);
    m_items = std::move(items);
    m_formats = std::move(formats);
    m_metadataState = { true, std::move(error) };
}

std::vector<std::shared_ptr<AssetTrack>> URLAsset::tracks() const
{
    loadMedia();
    std::lock_guard guard(m_lock);
    return m_tracks;
}

std::vector<std::shared_ptr<AssetTrack>> URLAsset::tracksWithMediaType(std::string_view mediaType) const
{
    // Triggers the media load through tracks(), then filters a copy.
    auto all = tracks();
    std::erase_if(all, [&](const auto& track) { return track->mediaType() != mediaType; });
    return all;
}

std::shared_ptr<AssetTrack> URLAsset::trackWithTrackID(std::int32_t trackID) const
{
    for (const auto& track : tracks()) {
        if (track->trackID() == trackID)
            return track;
    }
    // No track has this ID, or the media failed to load.
    return nullptr;
}

Time URLAsset::duration() const
{
    loadMedia();
    std::lock_guard guard(m_lock);
    return m_duration;
}

bool URLAsset::isPlayable() const
{
    const auto all = tracks();
    // A failed load leaves no tracks, so the asset is then not playable.
    return std::any_of(all.begin(), all.end(), [](const auto& track) {
        return track->mediaType() == AVMediaTypeAudio || track->mediaType() == AVMediaTypeVideo || track->mediaType() == AVMediaTypeMuxed;
    });
}

MetadataItems URLAsset::metadata() const
{
    loadMetadata();
    std::lock_guard guard(m_lock);
    return m_items;
}

MetadataItems URLAsset::commonMetadata() const
{
    auto items = metadata();
    // Keeps the items whose common key is set.
    std::erase_if(items, [](const auto& item) { return !item->commonKey(); });
    return items;
}

std::vector<std::string> URLAsset::availableMetadataFormats() const
{
    loadMetadata();
    std::lock_guard guard(m_lock);
    return m_formats;
}

MetadataItems URLAsset::metadataForFormat(std::string_view format) const
{
    auto items = metadata();
    // An empty format matches nothing, so it gives no items.
    std::erase_if(items, [&](const auto& item) { return format.empty() || formatOfKeySpace(item->keySpace().value_or("")) != format; });
    return items;
}

KeyValueStatus URLAsset::statusOfValueForKey(std::string_view key, ns::Error* error) const
{
    const auto part = partOfKey(key);
    std::lock_guard guard(m_lock);
    if (!part) {
        if (error)
            *error = mediaError(MediaErrorUnknown, fmt::format("The key \u201c{}\u201d is not known.", key));
        return KeyValueStatus::Failed;
    }
    // A finished part's state wins over any pending entry, so a key cancelled earlier but loaded
    // since reports Loaded.
    const PartState& state = *part == Part::Media ? m_media : m_metadataState;
    if (state.loaded) {
        if (state.error) {
            if (error)
                *error = *state.error;
            return KeyValueStatus::Failed;
        }
        return KeyValueStatus::Loaded;
    }
    auto it = m_pending.find(key);
    // Unfinished parts report Loading or Cancelled from m_pending, else Unknown for keys never
    // requested.
    return it != m_pending.end() ? it->second : KeyValueStatus::Unknown;
}

void URLAsset::loadValuesAsynchronouslyForKeys(std::vector<std::string> keys, std::function<void()> completion)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(m_lock);
        // The generation at request time; cancelLoading bumps it, and the worker compares against
        // this snapshot.
        generation = m_cancelGeneration;
        for (const auto& key : keys) {
            auto part = partOfKey(key);
            const bool loaded = part && (*part == Part::Media ? m_media.loaded : m_metadataState.loaded);
            // Only keys still to load are marked Loading; unknown or already-loaded keys get no
            // pending entry.
            if (part && !loaded)
                m_pending[key] = KeyValueStatus::Loading;
        }
    }
    // The worker keeps the asset alive until the completion has run.
    ns::WorkerThreads::start([self = shared_from_this(), keys = std::move(keys), completion = std::move(completion), generation] {
        bool cancelled = false;
        for (const auto& key : keys) {
            {
                std::lock_guard guard(self->m_lock);
                // Cancellation is checked before each key, so a part already being loaded
                // finishes, but later keys are skipped.
                cancelled = self->m_cancelGeneration != generation;
            }
            if (cancelled)
                break;
            if (auto part = partOfKey(key))
                self->load(*part);
        }
        {
            std::lock_guard guard(self->m_lock);
            cancelled = self->m_cancelGeneration != generation;
            for (const auto& key : keys) {
                auto it = self->m_pending.find(key);
                // Only this request's Loading entries are settled; entries already settled or
                // cancelled are left as they are.
                if (it == self->m_pending.end() || it->second != KeyValueStatus::Loading)
                    continue;
                if (cancelled)
                    it->second = KeyValueStatus::Cancelled;
                else
                    self->m_pending.erase(it);
            }
        }
        // The completion runs in every case, cancelled or failed included.
        if (completion)
            completion();
    });
}

void URLAsset::cancelLoading()
{
    std::lock_guard guard(m_lock);
    // Every request started before this call sees a changed generation and ends as cancelled.
    ++m_cancelGeneration;
}

}
