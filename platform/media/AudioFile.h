#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/media/MediaSource.h"

namespace av {

using OSStatus = std::int32_t;

// Result codes of the audio file service; the four-character ones read as their code's text.
inline constexpr OSStatus kAudioFileNoError = 0;
inline constexpr OSStatus kAudio_ParamError = -50;
inline constexpr OSStatus kAudioFileFileNotFoundError = -43;
inline constexpr OSStatus kAudioFileUnspecifiedError = 0x7768743F; // 'wht?'
inline constexpr OSStatus kAudioFileUnsupportedFileTypeError = 0x7479703F; // 'typ?'
inline constexpr OSStatus kAudioFileUnsupportedDataFormatError = 0x666D743F; // 'fmt?'
inline constexpr OSStatus kAudioFilePermissionsError = 0x70726D3F; // 'prm?'
inline constexpr OSStatus kAudioFileInvalidFileError = 0x6474613F; // 'dta?'

enum AudioFilePermissions : std::int8_t {
    kAudioFileReadPermission = 0x01,
    kAudioFileWritePermission = 0x02,
    kAudioFileReadWritePermission = 0x03,
};

// Keys of an audio file's info dictionary.
inline constexpr std::string_view kAFInfoDictionary_Title = "title";
inline constexpr std::string_view kAFInfoDictionary_Artist = "artist";
inline constexpr std::string_view kAFInfoDictionary_Album = "album";
inline constexpr std::string_view kAFInfoDictionary_Genre = "genre";
inline constexpr std::string_view kAFInfoDictionary_Year = "year";
inline constexpr std::string_view kAFInfoDictionary_Comments = "comments";
inline constexpr std::string_view kAFInfoDictionary_Composer = "composer";
inline constexpr std::string_view kAFInfoDictionary_Lyricist = "lyricist";
inline constexpr std::string_view kAFInfoDictionary_TrackNumber = "track number";
inline constexpr std::string_view kAFInfoDictionary_Copyright = "copyright";
inline constexpr std::string_view kAFInfoDictionary_EncodingApplication = "encoding application";
inline constexpr std::string_view kAFInfoDictionary_Tempo = "tempo";
inline constexpr std::string_view kAFInfoDictionary_KeySignature = "key signature";
inline constexpr std::string_view kAFInfoDictionary_SubTitle = "subtitle";
inline constexpr std::string_view kAFInfoDictionary_ISRC = "ISRC";
inline constexpr std::string_view kAFInfoDictionary_ApproximateDurationInSeconds = "approximate duration in seconds";

// An open audio file, as the platform's audio file service gives one: its info dictionary and
// its estimated duration. The file is recognised by its content, not its name. Closed when the
// last reference goes.
class AudioFile {
public:
    struct OpenResult {
        OSStatus status = kAudioFileUnspecifiedError;
        std::shared_ptr<AudioFile> file; // set when status is kAudioFileNoError
    };
    struct InfoResult {
        OSStatus status = kAudioFileUnspecifiedError;
        ns::Dictionary dictionary;
    };
    struct DurationResult {
        OSStatus status = kAudioFileUnspecifiedError;
        double seconds = 0;
    };

    // Failures: kAudio_ParamError for an absent or non-file URL or an unknown permission;
    // kAudioFileFileNotFoundError for a missing file (or one outside the device);
    // kAudioFilePermissionsError for a file that can't be read (or written, when asked);
    // kAudioFileUnsupportedFileTypeError for an empty file, a folder, or content of no audio
    // format; kAudioFileInvalidFileError for a known format whose structure is damaged;
    // kAudioFileUnsupportedDataFormatError for a file without an audio stream.
    static OpenResult openURL(const std::optional<ns::URL>& url, std::int8_t permissions);

    // Text values under the keys above, taken from the file's tags (for an MPEG-4 file its iTunes
    // items first, then an ID3 tag in an ID32 box; the first value of each key counts), and
    // always "approximate duration in seconds" (three decimals). A file without tags gives a
    // dictionary that holds only the duration, so the status is kAudioFileNoError for every open file.
    InfoResult infoDictionary() const;

    // Seconds of audio. An MP3's length comes from its VBR header or from counting its frames
    // (so a VBR file without a header is measured, not guessed from a bit rate) and includes
    // the encoder's delay and padding; other formats give their stream's length.
    DurationResult estimatedDuration() const;

protected:
    AudioFile(std::shared_ptr<const MediaSource> source, MediaSource::Track audioTrack)
        : m_source(std::move(source))
        , m_audioTrack(std::move(audioTrack))
    {
    }

private:
    std::shared_ptr<const MediaSource> m_source;
    MediaSource::Track m_audioTrack;
};

}
