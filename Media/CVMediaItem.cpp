/*
 * Builds the media item from a media-library pick, a file URL or a path, and fills it later
 * through four run-once loaders. The URL and path routes read tags and artwork synchronously and
 * create the asset and image generator that the loaders and export operations depend on; without
 * an asset those calls do nothing. Each loader claims its token before starting, hands its work to
 * the asset's asynchronous key loading and comes back to the main thread through a weak reference,
 * so a released item drops the results. The export session is rebuilt by setPreset and
 * resetExport, the latter once tracks have loaded.
 */
#include "Media/CVMediaItem.h"

#include <algorithm>

#include "Media/AudioFileMetadata.h"
#include "Media/CVAssetImageGenerator.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/URLAsset.h"
#include "platform/mediaplayer/MediaItem.h"
#include "platform/mediaplayer/MediaItemArtwork.h"

namespace {

// Shown by title() and author() when no text has been stored.
constexpr std::string_view kNotAvailable = "N/A";
constexpr std::string_view kCommonMetadataKey = "commonMetadata";
constexpr std::string_view kTracksKey = "tracks";
// The value a run-once token takes when its work has been started.
constexpr std::int64_t kTokenDone = -1;

// Marks a run-once token; true only on its first use.
bool claimOnce(std::int64_t& token)
{
    // A token of 0 becomes -1 and the call returns true; any nonzero value returns false, so a
    // loader's second call finds -1 and stops.
    if (token != 0)
        return false;
    token = kTokenDone;
    return true;
}

bool sameLocale(const std::optional<std::string>& itemLocale, const std::string& language)
{
    // Both sides go through locale identifier normalisation, so differently written names of one
    // locale match; an item without a locale never matches.
    return itemLocale && ns::Locale::identifierFromPosixName(*itemLocale) == ns::Locale::identifierFromPosixName(language);
}

}

std::shared_ptr<CVMediaItem> CVMediaItem::init()
{
    return std::shared_ptr<CVMediaItem>(new CVMediaItem());
}

std::shared_ptr<CVMediaItem> CVMediaItem::initWithMPMediaItem(const std::shared_ptr<mp::MediaItem>& item)
{
    auto mediaItem = init();
    // An empty array, unlike the URL route, so metadata() is present but holds nothing until a
    // loader refills it.
    mediaItem->m_metadata = av::MetadataItems {};
    // A null item leaves title, author and URL unset, so title() and author() give "N/A" and the
    // image falls back to the placeholder below.
    if (item) {
        mediaItem->setTitle(item->title());
        mediaItem->setAuthor(item->artist());
        mediaItem->setAssetURL(item->assetURL());
    }
    mediaItem->setImageFromMPMediaItem(item);
    return mediaItem;
}

std::shared_ptr<CVMediaItem> CVMediaItem::initWithRemoteURL(const ns::URL& url)
{
    auto mediaItem = init();
    mediaItem->setAssetURL(url);
    // Unlike the path route, m_metadata stays unset here, so metadata() is absent until a loader
    // runs.
    mediaItem->readFileAtURL(url);
    return mediaItem;
}

std::shared_ptr<CVMediaItem> CVMediaItem::initWithFilePath(std::string_view path)
{
    auto mediaItem = init();
    mediaItem->m_metadata = av::MetadataItems {};
    auto url = ns::URL::fileURLWithPath(path);
    mediaItem->setAssetURL(url);
    mediaItem->readFileAtURL(url);
    return mediaItem;
}

void CVMediaItem::setImageFromMPMediaItem(const std::shared_ptr<mp::MediaItem>& item)
{
    cg::ImagePtr artwork;
    if (item && item->artwork())
        artwork = item->artwork()->imageWithSize(cg::Size { 100, 90 });
    if (artwork) {
        setImage(std::move(artwork));
        return;
    }
    ns::log("No ALBUM ARTWORK");
    setImage(cg::Image::imageNamed("noAtwork.png"));
}

void CVMediaItem::readFileAtURL(const ns::URL& url)
{
    // The info dictionary and the artwork come from one reading of the file's tags.
    av::MediaSource::SharedOpening sharedOpening;
    // A fresh asset and generator replace any earlier ones; the loaders and export operations work
    // on these.
    m_mediaAsset = av::URLAsset::URLAssetWithURL(url);
    m_imageGenerator = CVAssetImageGenerator::assetImageGeneratorWithAsset(m_mediaAsset);
    // Title and author change only when the dictionary holds a string under the key; otherwise the
    // earlier values stay.
    if (auto tags = id3TagsForURL(url)) {
        const ns::Value info(std::move(*tags));
        if (const auto* title = info["title"].asString())
            setTitle(*title);
        if (const auto* artist = info["artist"].asString())
            setAuthor(*artist);
    }
    auto artworks = artworksForFileAtURL(url);
    // Of several embedded artworks only the first is used; none leaves the image unchanged.
    if (!artworks.empty())
        setImage(artworks.front());
}

std::string CVMediaItem::title() const
{
    return m_title ? *m_title : std::string(kNotAvailable);
}

std::string CVMediaItem::author() const
{
    return m_author ? *m_author : std::string(kNotAvailable);
}

std::optional<ns::Dictionary> CVMediaItem::id3TagsForURL(const ns::URL& url)
{
    return AudioFileMetadata::infoDictionaryForURL(url);
}

std::vector<cg::ImagePtr> CVMediaItem::artworksForFileAtURL(const ns::URL& url)
{
    return AudioFileMetadata::artworksForFileAtURL(url);
}

// Loaders

void CVMediaItem::afterLoading(std::vector<std::string> keys, std::function<void(CVMediaItem&)> work)
{
    // Without an asset the work never runs and the handler is never called, although the caller
    // has already spent its token.
    if (!m_mediaAsset)
        return;
    // Held weakly so the pending load does not keep the item alive; the work is then posted to the
    // main thread, where the item is used.
    std::weak_ptr<CVMediaItem> weakSelf = shared_from_this();
    m_mediaAsset->loadValuesAsynchronouslyForKeys(std::move(keys), [weakSelf, work = std::move(work)] {
        ns::dispatchAsyncMain([weakSelf, work] {
            if (auto self = weakSelf.lock())
                work(*self);
        });
    });
}

void CVMediaItem::collectMetadata()
{
    av::MetadataItems items;
    // Formats are appended in the asset's order, so items of one format stay together, and the
    // result replaces m_metadata wholly. Relies on m_mediaAsset, which afterLoading has already
    // checked.
    for (const auto& format : m_mediaAsset->availableMetadataFormats()) {
        auto ofFormat = m_mediaAsset->metadataForFormat(format);
        items.insert(items.end(), ofFormat.begin(), ofFormat.end());
    }
    m_metadata = std::move(items);
}

void CVMediaItem::loadMetadataWithCompletionHandler(std::function<void()> handler)
{
    if (!claimOnce(m_metadataToken))
        return;
    afterLoading({ std::string(kCommonMetadataKey) }, [handler = std::move(handler)](CVMediaItem& self) {
        self.collectMetadata();
        if (handler)
            handler();
    });
}

void CVMediaItem::loadTracksWithCompletionHandler(std::function<void()> handler)
{
    if (!claimOnce(m_tracksToken))
        return;
    afterLoading({ std::string(kTracksKey), std::string(kCommonMetadataKey) }, [handler = std::move(handler)](CVMediaItem& self) {
        // The export session is rebuilt here, once tracks are loaded, with fresh medium-quality
        // defaults, before the metadata is refreshed.
        self.resetExport();
        self.collectMetadata();
        if (handler)
            handler();
    });
}

cg::ImagePtr CVMediaItem::loadThumbnailWithCompletionHandler(std::function<void(cg::ImagePtr)> handler)
{
    // The image as it is now is returned at once; the generated picture arrives later through the
    // handler.
    auto current = m_image;
    // The token is claimed first, so an item without a generator still spends its one call and
    // never retries.
    if (!claimOnce(m_thumbnailToken) || !m_imageGenerator)
        return current;
    std::weak_ptr<CVMediaItem> weakSelf = shared_from_this();
    m_imageGenerator->generateCGImagesAsynchronouslyForTimes({ av::Time::zero() },
        [weakSelf, handler = std::move(handler)](av::Time, cg::ImagePtr image, av::Time, CVAssetImageGenerator::Result result,
            std::optional<ns::Error> error) {
            // This runs on the thread where the asset finished loading its tracks; only a success
            // is posted to the main thread and touches the item.
            switch (result) {
            case CVAssetImageGenerator::Result::Succeeded:
                ns::dispatchAsyncMain([weakSelf, handler, image] {
                    auto self = weakSelf.lock();
                    if (!self)
                        return;
                    self->setImage(image);
                    if (handler)
                        handler(image);
                });
                break;
            case CVAssetImageGenerator::Result::Failed:
                // A failure only logs; the handler is not called and the image stays as it was.
                ns::logf("couldn't generate thumbnail, error:{}", error ? error->description() : std::string("(null)"));
                break;
            case CVAssetImageGenerator::Result::Cancelled:
                break;
            }
        });
    return current;
}

std::string CVMediaItem::loadTitleWithCompletionHandler(std::function<void(std::string)> handler)
{
    auto current = title();
    if (!claimOnce(m_titleToken))
        return current;
    afterLoading({ std::string(kCommonMetadataKey) }, [handler = std::move(handler)](CVMediaItem& self) {
        auto titles = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(
            self.m_mediaAsset->commonMetadata(), ns::Value(av::AVMetadataCommonKeyTitle), av::AVMetadataKeySpaceCommon);
        std::shared_ptr<av::MetadataItem> chosen;
        // A single title is taken whatever its locale; with several, preferred languages are tried
        // in order and the first item of the first matching language wins. Example: titles in fr
        // and en with preferences en, fr choose the en one.
        if (titles.size() == 1) {
            chosen = titles.front();
        } else {
            for (const auto& language : ns::Locale::preferredLanguages()) {
                auto match = std::find_if(titles.begin(), titles.end(), [&](const auto& item) { return sameLocale(item->locale(), language); });
                if (match != titles.end()) {
                    chosen = *match;
                    break;
                }
            }
        }
        // No title, or none in a preferred language, leaves the title unchanged and skips the
        // handler.
        if (!chosen)
            return;
        self.setTitle(chosen->stringValue());
        if (handler)
            handler(self.title());
    });
    return current;
}

std::optional<std::string> CVMediaItem::metadataLabelAtIndex(std::size_t index) const
{
    if (!m_mediaAsset)
        return std::nullopt;
    // Labels follow the load state of the common metadata only, even though m_metadata may hold
    // items of other formats.
    switch (m_mediaAsset->statusOfValueForKey(kCommonMetadataKey)) {
    case av::KeyValueStatus::Loading:
        return "Loading metadata...";
    case av::KeyValueStatus::Failed:
        return "Loading metadata failed!";
    case av::KeyValueStatus::Loaded: {
        // An index past the end, or absent metadata, gives none instead of failing.
        if (!m_metadata || index >= m_metadata->size())
            return std::nullopt;
        const auto& item = *(*m_metadata)[index];
        // A common key takes precedence over the format's own key.
        if (auto commonKey = item.commonKey())
            return commonKey;
        return stringFromKeyOfMetadataItem(item);
    }
    default:
        // Any other status gives none.
        return std::nullopt;
    }
}

std::string CVMediaItem::stringFromKeyOfMetadataItem(const av::MetadataItem& item)
{
    const auto& key = item.key();
    if (key.isNumber()) {
        // Bytes are taken most significant first: 0x41424344 gives "ABCD". A zero byte stays in
        // the text as a NUL character.
        auto code = static_cast<std::uint32_t>(*key.asInteger());
        std::string text;
        for (int shift = 24; shift >= 0; shift -= 8)
            text.push_back(static_cast<char>((code >> shift) & 0xff));
        return text;
    }
    if (const auto* text = key.asString())
        return *text;
    return ns::describe(key);
}

cg::ImagePtr CVMediaItem::getThumbnailFromVideo(std::string_view path)
{
    auto generator = CVAssetImageGenerator::assetImageGeneratorWithAsset(av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(path)));
    generator->setAppliesPreferredTrackTransform(true);
    generator->setMaximumSize(cg::Size { 320, 320 });
    // Time zero at timescale 30; the picture is decoded on the calling thread, and any error is
    // dropped in favour of a null image.
    auto picture = generator->copyCGImageAtTime(av::Time::make(0, 30));
    if (auto* image = std::get_if<cg::ImagePtr>(&picture))
        return *image;
    return nullptr;
}

// Export operations

std::vector<std::shared_ptr<av::AssetTrack>> CVMediaItem::tracks() const
{
    if (!m_mediaAsset)
        return {};
    return m_mediaAsset->tracks();
}

std::vector<std::string> CVMediaItem::supportedFileTypes() const
{
    if (!m_exportSession)
        return {};
    auto types = m_exportSession->supportedFileTypes();
    // Sorted so the first entry, which setPreset falls back to, is the same for the same set of
    // types.
    std::sort(types.begin(), types.end());
    return types;
}

std::optional<std::string> CVMediaItem::preset() const
{
    if (!m_exportSession)
        return std::nullopt;
    return m_exportSession->presetName();
}

void CVMediaItem::setPreset(std::string_view preset)
{
    auto old = m_exportSession;
    // The same preset keeps the session and any export under way.
    if (old && old->presetName() == preset)
        return;
    if (old)
        old->cancelExport();
    // Without an asset the session becomes null, leaving preset() and supportedFileTypes() empty.
    m_exportSession = m_mediaAsset ? av::AssetExportSession::exportSessionWithAssetPresetName(m_mediaAsset, preset) : nullptr;
    // A first session keeps its own defaults; settings carry over only from an old session to a
    // new one.
    if (!old || !m_exportSession)
        return;
    // These are the new session's types, since m_exportSession has already been replaced.
    auto types = supportedFileTypes();
    const auto& oldType = old->outputFileType();
    if (oldType && std::find(types.begin(), types.end(), *oldType) != types.end())
        m_exportSession->setOutputFileType(oldType);
    else if (!types.empty())
        m_exportSession->setOutputFileType(types.front());
    m_exportSession->setShouldOptimizeForNetworkUse(old->shouldOptimizeForNetworkUse());
}

void CVMediaItem::resetExport()
{
    if (m_exportSession)
        m_exportSession->cancelExport();
    // Dropping the session first makes setPreset see no old one, so nothing carries over and the
    // fixed defaults below apply.
    m_exportSession = nullptr;
    setPreset(av::AVAssetExportPresetMediumQuality);
    // Session creation fails without an asset.
    if (!m_exportSession)
        return;
    m_exportSession->setOutputFileType(std::string(av::AVFileTypeQuickTimeMovie));
    m_exportSession->setShouldOptimizeForNetworkUse(false);
}
