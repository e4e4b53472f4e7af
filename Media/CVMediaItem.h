#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"
#include "platform/media/MetadataItem.h"

namespace av {
class AssetExportSession;
class AssetTrack;
class URLAsset;
}
namespace mp {
class MediaItem;
}
class CVAssetImageGenerator;

// The record of one chosen piece of audio on its way to the tone editor: title, author, the
// URL of the media to trim and an artwork image. Built from a media-library item, a file URL, a
// file path, or bare and then filled by the setters. Main thread only; the loaders hand their
// results back to the main thread.
class CVMediaItem : public std::enable_shared_from_this<CVMediaItem> {
public:
    static std::shared_ptr<CVMediaItem> init();
    // Title, artist, asset URL and the artwork rendered at 100 x 90 points (else the placeholder
    // "noAtwork.png" and the log line "No ALBUM ARTWORK").
    static std::shared_ptr<CVMediaItem> initWithMPMediaItem(const std::shared_ptr<mp::MediaItem>& item);
    // A file URL: reads the file's info dictionary and artwork synchronously before returning.
    static std::shared_ptr<CVMediaItem> initWithRemoteURL(const ns::URL& url);
    // A device path: as initWithRemoteURL with the path's file URL.
    static std::shared_ptr<CVMediaItem> initWithFilePath(std::string_view path);

    CVMediaItem(const CVMediaItem&) = delete;
    CVMediaItem& operator=(const CVMediaItem&) = delete;

    // "N/A" when no text is stored; an empty text stays empty.
    std::string title() const;
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    std::string author() const;
    void setAuthor(std::optional<std::string> author) { m_author = std::move(author); }
    const std::optional<ns::URL>& assetURL() const { return m_assetURL; }
    void setAssetURL(std::optional<ns::URL> url) { m_assetURL = std::move(url); }
    const cg::ImagePtr& image() const { return m_image; }
    void setImage(cg::ImagePtr image) { m_image = std::move(image); }
    // Filled only by the loaders; an empty array after initWithMPMediaItem and initWithFilePath,
    // none after initWithRemoteURL and a bare init.
    const std::optional<av::MetadataItems>& metadata() const { return m_metadata; }
    void setMetadata(std::optional<av::MetadataItems> metadata) { m_metadata = std::move(metadata); }

    // The asset over assetURL and its image generator, made by the URL and path constructors.
    const std::shared_ptr<av::URLAsset>& mediaAsset() const { return m_mediaAsset; }
    const std::shared_ptr<CVAssetImageGenerator>& imageGenerator() const { return m_imageGenerator; }

    // Used by the export operations only; no constructor makes one.
    const std::shared_ptr<av::AssetExportSession>& exportSession() const { return m_exportSession; }
    void setExportSession(std::shared_ptr<av::AssetExportSession> session) { m_exportSession = std::move(session); }
    // The export session's preset; none without a session.
    std::optional<std::string> preset() const;
    // A different preset cancels the current export and replaces the session by one over
    // mediaAsset with that preset, keeping the old session's output file type (when the new one
    // supports it, else its first supported type) and network optimisation.
    void setPreset(std::string_view preset);
    // Cancels and drops the session, then sets the medium-quality preset, the QuickTime movie
    // file type and no network optimisation.
    void resetExport();
    // The export session's supported file types, sorted.
    std::vector<std::string> supportedFileTypes() const;
    std::vector<std::shared_ptr<av::AssetTrack>> tracks() const;

    // Run-once flags of the four loaders: 0 until the loader's first call.
    std::int64_t titleToken() const { return m_titleToken; }
    std::int64_t thumbnailToken() const { return m_thumbnailToken; }
    std::int64_t metadataToken() const { return m_metadataToken; }
    std::int64_t tracksToken() const { return m_tracksToken; }

    // Each loader does its work on its first call only; later calls neither load nor call the
    // handler. Handlers run on the main thread, and only while the item is alive.
    //
    // Loads the common metadata, then refills metadata() with the items of every available
    // metadata format, in order.
    void loadMetadataWithCompletionHandler(std::function<void()> handler);
    // Loads tracks and common metadata, resets the export and refills metadata().
    void loadTracksWithCompletionHandler(std::function<void()> handler);
    // Gives the current image; asks the image generator for a picture at time zero, which becomes
    // image() before the handler is called with it.
    cg::ImagePtr loadThumbnailWithCompletionHandler(std::function<void(cg::ImagePtr)> handler);
    // Gives the current title; takes the title from the common metadata (of several, the first in
    // the user's first preferred language that has one), which becomes title() before the
    // handler is called with it.
    std::string loadTitleWithCompletionHandler(std::function<void(std::string)> handler);

    // A label for the item of metadata() at `index` (which must lie within it), by the load state
    // of the asset's common metadata; none when no label applies.
    std::optional<std::string> metadataLabelAtIndex(std::size_t index) const;
    // A numeric key as its four ASCII characters (most significant byte first); any other key
    // as its description.
    static std::string stringFromKeyOfMetadataItem(const av::MetadataItem& item);
    // A picture of the file at time zero, at most 320 x 320; none when there is no picture.
    static cg::ImagePtr getThumbnailFromVideo(std::string_view path);

    // The readers that the URL and path constructors use.
    static std::optional<ns::Dictionary> id3TagsForURL(const ns::URL& url);
    static std::vector<cg::ImagePtr> artworksForFileAtURL(const ns::URL& url);

protected:
    CVMediaItem() = default;

private:
    // The item of a media-library pick gets its artwork at 100 x 90, else the placeholder.
    void setImageFromMPMediaItem(const std::shared_ptr<mp::MediaItem>& item);
    // Reads title, author and artwork from the file at the URL into a fresh asset.
    void readFileAtURL(const ns::URL& url);
    // metadata() as the items of every available metadata format of the asset, in order.
    void collectMetadata();
    // Runs `work` on the main thread once the asset has loaded `keys`, while the item lives.
    void afterLoading(std::vector<std::string> keys, std::function<void(CVMediaItem&)> work);

    std::shared_ptr<av::URLAsset> m_mediaAsset;
    std::shared_ptr<CVAssetImageGenerator> m_imageGenerator;
    std::shared_ptr<av::AssetExportSession> m_exportSession;
    std::optional<std::string> m_title;
    std::optional<std::string> m_author;
    std::optional<ns::URL> m_assetURL;
    cg::ImagePtr m_image;
    std::optional<av::MetadataItems> m_metadata;
    std::int64_t m_titleToken = 0;
    std::int64_t m_thumbnailToken = 0;
    std::int64_t m_metadataToken = 0;
    std::int64_t m_tracksToken = 0;
};
