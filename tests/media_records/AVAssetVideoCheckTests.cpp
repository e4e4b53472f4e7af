/*
 * Checks that AVAssetVideoCheck::isVideo treats an asset as video when it has a video track, even
 * one that is not first, or a single muxed track. An asset is not video when it holds audio with a
 * cover picture or when its file is missing. The fixture makes movies with FFmpeg at device paths
 * and makeDeviceTone makes the songs; each case opens a fresh URL asset.
 */
#include <gtest/gtest.h>

#include "Media/AVAsset+VideoCheck.h"
#include "media_records/MediaRecordsTesting.h"
#include "platform/media/URLAsset.h"
#include "support/MainLoopFixture.h"

namespace {

class AVAssetVideoCheckTests : public MainLoopFixture {
protected:
    // Runs FFmpeg with `arguments` between its input options and the output file at a device path.
    bool makeMedia(const std::string& devicePath, std::vector<std::string> arguments)
    {
        auto host = ns::DeviceRoot::hostPath(devicePath);
        // A device path with no host mapping counts as a failure, the same as a failed FFmpeg run.
        if (!host)
            return false;
        std::filesystem::create_directories(host->parent_path());
        // The shared options go first and the host output path last, where FFmpeg takes its output
        // file.
        arguments.insert(arguments.begin(), { "ffmpeg", "-nostdin", "-v", "error", "-y" });
        arguments.push_back(host->string());
        return fixtures::runProgram(arguments) == 0;
    }

    bool isVideo(const std::string& devicePath)
    {
        return AVAssetVideoCheck::isVideo(*av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(devicePath)));
    }
};

TEST_F(AVAssetVideoCheckTests, VideoOrMuxedTracksMakeAVideo)
{
    // Maps the audio input first, so the video track comes second.
    ASSERT_TRUE(makeMedia("/var/mobile/Downloads/movie.mp4",
        { "-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=1", "-map", "0:a", "-map", "1:v", "-c:v", "mpeg4", "-c:a", "aac", "-shortest" }));
    ASSERT_TRUE(makeMedia("/var/mobile/Downloads/program.mpg",
        { "-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1", "-f", "lavfi", "-i", "sine=d=1", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg" }));
    ASSERT_TRUE(records::makeDeviceTone("/var/mobile/Downloads/song.mp3", records::spec([](auto& s) { s.duration = 0.5; s.pictures = 1; })));
    ASSERT_TRUE(records::makeDeviceTone("/var/mobile/Downloads/song.m4a", records::spec([](auto& s) { s.format = fixtures::AudioFormat::M4A; s.duration = 0.5; s.pictures = 1; })));

    struct Case {
        const char* path;
        bool video;
    };
    const Case cases[] = {
        { "/var/mobile/Downloads/movie.mp4", true }, // its video track comes after the audio
        { "/var/mobile/Downloads/program.mpg", true }, // one muxed track
        { "/var/mobile/Downloads/song.mp3", false }, // a cover picture is no video
        { "/var/mobile/Downloads/song.m4a", false },
        { "/var/mobile/Downloads/none.mp4", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isVideo(c.path), c.video) << c.path;
}

}
