#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

namespace mp {

class MediaItemArtwork;

// Media types of the library, as the platform numbers them.
enum MediaType : unsigned {
    MediaTypeMusic = 1 << 0,
    MediaTypePodcast = 1 << 1,
    MediaTypeAudioBook = 1 << 2,
    MediaTypeAnyAudio = 0xff,
};

// One item of the user's media library: a song with its tags, its artwork and the URL of its
// audio. Values that the library does not know are absent.
class MediaItem {
public:
    struct Properties {
        std::uint64_t persistentID = 0;
        std::optional<std::string> title;
        std::optional<std::string> artist;
        std::optional<std::string> albumTitle;
        std::optional<ns::URL> assetURL;
        std::shared_ptr<MediaItemArtwork> artwork;
        double playbackDuration = 0;
        unsigned mediaType = MediaTypeMusic;
    };

    static std::shared_ptr<MediaItem> initWithProperties(Properties properties);

    std::uint64_t persistentID() const { return m_properties.persistentID; }
    const std::optional<std::string>& title() const { return m_properties.title; }
    const std::optional<std::string>& artist() const { return m_properties.artist; }
    const std::optional<std::string>& albumTitle() const { return m_properties.albumTitle; }
    const std::optional<ns::URL>& assetURL() const { return m_properties.assetURL; }
    const std::shared_ptr<MediaItemArtwork>& artwork() const { return m_properties.artwork; }
    double playbackDuration() const { return m_properties.playbackDuration; }
    unsigned mediaType() const { return m_properties.mediaType; }

protected:
    explicit MediaItem(Properties properties);

private:
    Properties m_properties;
};

}
