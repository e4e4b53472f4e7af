// A whole file as the asset and audio-file services read it: recognition, metadata of every
// kind (tags parsed here, and FFmpeg's for other formats) and the MPEG audio frame scan.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "platform/media/MediaSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path() / ("corvchime-fuzz-" + std::to_string(::getpid()));
    (void)av::mpegaudio::analyze(std::span<const std::uint8_t>(data, size), av::mpegaudio::Scan::Always);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    auto opened = av::MediaSource::open(path);
    if (auto* source = std::get_if<std::shared_ptr<const av::MediaSource>>(&opened)) {
        for (const auto& item : (*source)->metadata())
            (void)item->commonKey();
        (void)(*source)->mpegAudio(av::mpegaudio::Scan::Always);
    }
    return 0;
}
