/*
 * Builds the media library from audio files in a host music folder. scan walks the folder, and
 * makeItem opens each candidate as a URLAsset through the mount point to read tracks, tags,
 * artwork and duration. The items are then sorted. rescan mounts the folder at kMountPoint before
 * scanning, because item URLs resolve through that mount. defaultLibrary keeps one process-wide
 * library, rebuilding it when the music folder changes.
 */
#include "platform/mediaplayer/MediaLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>

#include <glib.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/DirectoryEnumerator.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetTrack.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/URLAsset.h"
#include "platform/mediaplayer/MediaItemArtwork.h"

namespace mp {

namespace {

// Compared against the lowercased extension, so "SONG.MP3" matches "mp3".
constexpr std::array<std::string_view, 10> kAudioExtensions = { "mp3", "m4a", "m4r", "aac", "wav", "aif", "aiff", "flac", "ogg", "caf" };

std::string asciiLowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool hasAudioExtension(std::string_view path)
{
    auto extension = asciiLowercase(ns::pathExtension(path));
    return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), extension) != kAudioExtensions.end();
}

// A 64-bit FNV-1a hash: the same path gives the same identifier in every run and build.
std::uint64_t stableIdentifier(std::string_view relativePath)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : relativePath) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The text for comparing names regardless of case (Unicode case folding; ASCII only for a name
// that is not UTF-8).
std::string foldedForSorting(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    // Invalid UTF-8 cannot be case-folded by GLib, so it falls back to byte-wise ASCII
    // lowercasing.
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
        return asciiLowercase(*text);
    // GLib allocates the folded copy; it must be released with g_free after copying.
    gchar* folded = g_utf8_casefold(text->data(), static_cast<gssize>(text->size()));
    std::string result(folded);
    g_free(folded);
    return result;
}

std::optional<std::string> tagText(const av::MetadataItems& commonMetadata, std::string_view commonKey)
{
    for (const auto& item : commonMetadata) {
        // Takes the first item with this key whose string value is non-empty. Non-string and empty
        // values are skipped, so a later tag can supply the text.
        if (item->commonKey() != commonKey)
            continue;
        if (auto text = item->stringValue(); text && !text->empty())
            return text;
    }
    return std::nullopt;
}

// The first embedded picture: an ID3 picture holds its bytes in the "data" entry of its value,
// an MPEG-4 cover is the bytes itself.
cg::ImagePtr firstPicture(const av::MetadataItems& commonMetadata)
{
    for (const auto& item : commonMetadata) {
        if (item->commonKey() != av::AVMetadataCommonKeyArtwork)
            continue;
        const auto* bytes = item->value().asBytes();
        // When the value is not raw bytes, the bytes are read from the value's picture-data entry.
        if (!bytes)
            bytes = item->value()[std::string(av::kID3PictureDataKey)].asBytes();
        if (!bytes)
            continue;
        // A picture that does not decode is skipped, and the next artwork item is tried.
        if (auto image = cg::Image::imageWithData(*bytes))
            return image;
    }
    return nullptr;
}

// The item for an audio file at a path relative to the music folder; none when the file holds
// no audio that the media layer can read.
std::shared_ptr<MediaItem> makeItem(const std::string& relativePath)
{
    // The URL points under kMountPoint, so this only resolves after the folder has been mounted
    // there, as rescan does first.
    auto url = ns::URL::fileURLWithPath(std::string(MediaLibrary::kMountPoint) + "/" + relativePath, false);
    auto asset = av::URLAsset::URLAssetWithURL(url);
    auto tracks = asset->tracks();
    bool hasAudio = std::any_of(tracks.begin(), tracks.end(), [](const auto& track) { return track->mediaType() == av::AVMediaTypeAudio; });
    if (!hasAudio)
        return nullptr;

    auto common = asset->commonMetadata();
    MediaItem::Properties properties;
    // Derived from the relative path, so the ID survives rescans but changes if the file moves or
    // is renamed.
    properties.persistentID = stableIdentifier(relativePath);
    properties.title = tagText(common, av::AVMetadataCommonKeyTitle);
    if (!properties.title)
        properties.title = ns::stringByDeletingPathExtension(ns::lastPathComponent(relativePath));
    properties.artist = tagText(common, av::AVMetadataCommonKeyArtist);
    properties.albumTitle = tagText(common, av::AVMetadataCommonKeyAlbumName);
    properties.assetURL = url;
    if (auto picture = firstPicture(common))
        properties.artwork = MediaItemArtwork::initWithImage(std::move(picture));
    auto seconds = asset->duration().seconds();
    // A non-finite duration is stored as 0.
    properties.playbackDuration = std::isfinite(seconds) ? seconds : 0.0;
    properties.mediaType = MediaTypeMusic;
    return MediaItem::initWithProperties(std::move(properties));
}

std::vector<std::shared_ptr<MediaItem>> scan(const std::filesystem::path& hostFolder)
{
    struct Entry {
        std::string title;
        std::string artist;
        std::string relativePath;
        std::shared_ptr<MediaItem> item;
    };
    std::vector<Entry> entries;
    auto walk = ns::DirectoryEnumerator::enumeratorAtHostPath(hostFolder);
    while (auto relativePath = walk->nextObject()) {
        std::error_code ec;
        // Hidden entries are skipped; for a hidden folder, everything inside it is skipped too.
        if (ns::lastPathComponent(*relativePath).starts_with('.')) {
            walk->skipDescendants();
            continue;
        }
        // The error_code overload makes an unreadable entry count as not a regular file instead of
        // throwing.
        if (!hasAudioExtension(*relativePath) || !std::filesystem::is_regular_file(hostFolder / *relativePath, ec))
            continue;
        if (auto item = makeItem(*relativePath))
            entries.push_back({ foldedForSorting(item->title()), foldedForSorting(item->artist()), *relativePath, std::move(item) });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The relative path breaks ties between equal titles and artists, so the order is
        // deterministic.
        return std::tie(a.title, a.artist, a.relativePath) < std::tie(b.title, b.artist, b.relativePath);
    });
    std::vector<std::shared_ptr<MediaItem>> items;
    items.reserve(entries.size());
    for (auto& entry : entries)
        items.push_back(std::move(entry.item));
    return items;
}

}

std::filesystem::path MediaLibrary::musicFolder()
{
    // An empty variable counts as unset.
    if (const char* music = std::getenv("CORVCHIME_MUSIC"); music && *music)
        return music;
    const char* home = std::getenv("HOME");
    // Without HOME, the folder is "/Music".
    return std::filesystem::path(home && *home ? home : "/") / "Music";
}

std::shared_ptr<MediaLibrary> MediaLibrary::defaultLibrary()
{
    static std::mutex lock;
    static std::shared_ptr<MediaLibrary> library; // guarded by lock
    // Read before taking the lock, so the current environment decides which library is returned.
    auto folder = musicFolder();
    std::lock_guard guard(lock);
    if (library && library->hostFolder() == folder) {
        // The reused library mounts its folder again, so kMountPoint maps to it on every call.
        ns::DeviceRoot::mount(kMountPoint, folder);
        return library;
    }
    // A changed folder replaces the shared library. Holders of the old one keep it, and the new
    // one is scanned while the lock is held, so concurrent callers wait.
    library = std::shared_ptr<MediaLibrary>(new MediaLibrary(std::move(folder)));
    library->rescan();
    return library;
}

MediaLibrary::MediaLibrary(std::filesystem::path hostFolder)
    : m_hostFolder(std::move(hostFolder))
{
}

std::vector<std::shared_ptr<MediaItem>> MediaLibrary::items() const
{
    std::lock_guard guard(m_lock);
    return m_items;
}

std::vector<std::shared_ptr<MediaItem>> MediaLibrary::items(unsigned mediaTypes) const
{
    std::vector<std::shared_ptr<MediaItem>> matching;
    for (auto& item : items()) {
        // A bitwise match: a music item is returned for MediaTypeMusic or MediaTypeAnyAudio, but
        // not for MediaTypePodcast alone.
        if (item->mediaType() & mediaTypes)
            matching.push_back(item);
    }
    return matching;
}

void MediaLibrary::rescan()
{
    ns::DeviceRoot::mount(kMountPoint, m_hostFolder);
    // The scan runs without m_lock, so items() keeps returning the old list until the new one is
    // swapped in.
    auto scanned = scan(m_hostFolder);
    std::lock_guard guard(m_lock);
    m_items = std::move(scanned);
}

}
