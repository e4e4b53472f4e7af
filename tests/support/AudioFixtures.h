#pragma once

// Audio files for tests, made with FFmpeg (the `ffmpeg` command), and a decoder that turns any
// audio file back into samples so that tests compare numbers, not bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace fixtures {

enum class AudioFormat {
    MP3CBR, // constant bit rate, with the encoder's Info header
    MP3VBRNoXing, // variable bit rate without a Xing header: only a scan of its frames gives its length
    MP3VBR, // variable bit rate with its Xing header, which counts the frames and their bytes
    M4A, // AAC in an MPEG-4 audio file
    WAV, // 16-bit PCM
};

enum class Waveform {
    Sine,
    Noise,
    SilenceThenNoise, // silent first half, white noise after: a VBR encoder's first frames are tiny
    Music, // stereo: a chord over pink noise, different on each side
};

struct ToneSpec {
    AudioFormat format = AudioFormat::MP3CBR;
    double duration = 2.0; // seconds
    int sampleRate = 44100;
    int channels = 2;
    Waveform waveform = Waveform::Sine;
    double frequency = 440.0;
    double level = 0.5; // peak amplitude, 0 to 1
    std::vector<double> channelLevels; // a sine's own peak on each channel, in order (instead of `level`)
    int bitRate = 128000; // constant bit rate formats
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    int pictures = 0; // embedded solid-colour PNG pictures: the first red, the second blue
    int id3Version = 4; // the ID3v2 version of an MP3's tag (3 or 4)
};

// The file extension of a format, with its dot.
std::string extensionOf(AudioFormat format);

// Writes the tone to a host path (its folder is created). Each different tone is made once per
// process and copied from then on. False when FFmpeg fails.
bool makeTone(const std::filesystem::path& hostPath, const ToneSpec& spec);

// A small PNG picture of one colour, as its bytes (made once per colour and size).
ns::Bytes solidColorPNG(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Files that are not what their names say.
bool makeTextFile(const std::filesystem::path& hostPath, const std::string& text);
bool makeZeroLengthFile(const std::filesystem::path& hostPath);
bool makeRandomFile(const std::filesystem::path& hostPath, std::size_t size, std::uint32_t seed = 1);
// The first `keepBytes` bytes of `source`.
bool makeTruncatedCopy(const std::filesystem::path& source, const std::filesystem::path& hostPath, std::size_t keepBytes);
// A copy of an MPEG-4 file whose movie box has its inside overwritten with junk.
bool makeDamagedMoovCopy(const std::filesystem::path& source, const std::filesystem::path& hostPath);
// A copy of `source` with its leading ID3v2 tag (if any) replaced by the given bytes.
bool makeCopyWithLeadingTag(const std::filesystem::path& source, const std::filesystem::path& hostPath, const ns::Bytes& tag);

ns::Bytes readFile(const std::filesystem::path& hostPath);
bool writeFile(const std::filesystem::path& hostPath, const ns::Bytes& bytes);

// Runs a program found on PATH with the arguments, without a shell, with no input and its
// standard output discarded; its exit status, or -1 when it could not be started or did not
// finish within minutes (it is then killed).
int runProgram(const std::vector<std::string>& arguments);

// Samples of a decoded audio file, interleaved, as 32-bit floats at the file's own rate.
struct DecodedAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::size_t frameCount() const { return channels ? samples.size() / channels : 0; }
    double duration() const { return sampleRate ? double(frameCount()) / sampleRate : 0.0; }
    std::vector<float> channel(int index) const;
    // Root mean square and peak over [start, start + length) seconds, over one channel or all
    // (-1); 0 for an empty window.
    double rms(double start, double length, int channel = -1) const;
    double peak(double start, double length, int channel = -1) const;
};

// Decodes the first audio stream of a host file; none when it can't.
std::optional<DecodedAudio> decodeAudioFile(const std::filesystem::path& hostPath);

// The length that a host file's container declares for its first audio stream, in frames at
// `sampleRate`; -1 when it can't be read.
std::int64_t declaredFrames(const std::filesystem::path& hostPath, int sampleRate);

// 20 log10(level); -inf for 0.
double decibels(double level);

}
