#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/mediaplayer/MediaItem.h"

namespace mp {

// The user's media library: the audio files of the user's music folder on the host ($CORVCHIME_MUSIC,
// else ~/Music), laid into the device's file system at kMountPoint so that every item's asset URL
// is the file URL of a device path. The folder is walked recursively (hidden entries skipped)
// for audio files; a missing folder is an empty library. Items are sorted by title, then artist,
// ignoring case. Thread-safe.
class MediaLibrary {
public:
    static constexpr std::string_view kMountPoint = "/var/mobile/Media/iTunes_Control/Music";

    // The library over the current music folder, scanned on first use. A change of the music
    // folder (of $CORVCHIME_MUSIC) gives a freshly scanned library.
    static std::shared_ptr<MediaLibrary> defaultLibrary();
    // The host folder of the user's music: $CORVCHIME_MUSIC, else ~/Music.
    static std::filesystem::path musicFolder();

    const std::filesystem::path& hostFolder() const { return m_hostFolder; }

    std::vector<std::shared_ptr<MediaItem>> items() const;
    // The items of any of the media types (a mask of MediaType).
    std::vector<std::shared_ptr<MediaItem>> items(unsigned mediaTypes) const;

    // Mounts the folder again and reads it anew.
    void rescan();

protected:
    explicit MediaLibrary(std::filesystem::path hostFolder);

private:
    const std::filesystem::path m_hostFolder;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<MediaItem>> m_items; // guarded by m_lock
};

}
