#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/media/MPEGAudio.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/Time.h"

namespace av {

// A media file as the asset and the audio-file service see it: recognised by its own bytes
// (not its name), with its metadata read from its tags and its tracks from FFmpeg's demuxer.
// Opening maps the file and reads headers only; nothing is decoded.
class MediaSource {
public:
    enum class Kind { MPEGAudio,
        MPEG4,
        WAVE,
        AIFF,
        CAF,
        FLAC,
        ADTS,
        AMR,
        MPEGProgram };
    enum class Problem {
        NotFound, // no such file (or a path outside the device)
        NotRegularFile, // a folder or device
        Unreadable, // the file can't be read
        NotMedia, // empty, or no format that we know
        Damaged, // a known format whose structure can't be read
    };

    struct Track {
        int streamIndex = -1;
        std::string mediaType; // "soun", "vide", "muxx", "sbtl"
        std::int32_t trackID = 0;
        std::int32_t naturalTimeScale = 0;
        Time duration = Time::zero();
    };

    static std::variant<std::shared_ptr<const MediaSource>, Problem> open(const std::filesystem::path& hostPath);

    // While one lives on a thread, a file opened there again is the source opened first, tags
    // read once: the readers of one pick (the audio file service's info dictionary, an asset's
    // artwork) share one opening of the file. Scopes nest; sources go with their scope.
    class SharedOpening {
    public:
        SharedOpening();
        ~SharedOpening();
        SharedOpening(const SharedOpening&) = delete;
        SharedOpening& operator=(const SharedOpening&) = delete;

    private:
        friend class MediaSource;
        std::vector<std::shared_ptr<const MediaSource>> m_sources;
        SharedOpening* m_outer = nullptr;
    };

    Kind kind() const { return m_kind; }
    const std::filesystem::path& hostPath() const { return m_hostPath; }

    // Every metadata item, in file order: the ID3v2 tags of MPEG audio, the iTunes items and
    // ID32 tags of MPEG-4; other formats' tags (RIFF INFO...) through FFmpeg, in the common key space.
    // Pictures over kLargestEmbeddedPicture are left out. Read on the first call only.
    MetadataItems metadata() const;

    // The tracks, pictures of the tags left out. The length of MPEG audio comes from its VBR
    // header or, without one (or when `precise`), from counting its frames; the encoder's delay
    // and padding are not part of it.
    std::variant<std::vector<Track>, Problem> tracks(bool precise) const;

    // The MPEG audio stream of an MPEG audio file (frames counted as asked); none for other kinds.
    std::optional<mpegaudio::StreamInfo> mpegAudio(mpegaudio::Scan scan) const;

protected:
    MediaSource(std::filesystem::path hostPath, ns::Data data, Kind kind)
        : m_hostPath(std::move(hostPath))
        , m_data(std::move(data))
        , m_kind(kind)
    {
    }

private:
    std::span<const std::uint8_t> bytes() const { return m_data.span(); }
    MetadataItems readMetadata() const;
    MetadataItems metadataFromFFmpeg() const;

    std::filesystem::path m_hostPath;
    ns::Data m_data; // the whole file, mapped when large
    Kind m_kind;
    mutable std::once_flag m_metadataRead;
    mutable MetadataItems m_metadata; // written once, under m_metadataRead
};

}
