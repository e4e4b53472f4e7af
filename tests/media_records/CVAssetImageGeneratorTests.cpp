/*
 * Checks CVAssetImageGenerator against short MP4 videos made with FFmpeg: which frame a time
 * gives, the optional track rotation, fitting into a maximum size, the error for files without
 * video, and the asynchronous API for several times. makeVideo writes a file under the device
 * root, generatorFor wraps a device path in a URL asset, and colourAt sorts a sampled pixel into a
 * named colour. Each test builds a video and compares colours at fractional positions in the
 * frame. The last test also covers CVMediaItem's two thumbnail routes, which differ in whether the
 * track's turn is applied.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Media/CVAssetImageGenerator.h"
#include "Media/CVMediaItem.h"
#include "media_records/MediaRecordsTesting.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/URLAsset.h"
#include "support/MainLoopFixture.h"

namespace {

// Writes a one-second video (MPEG-4 part 2 in MP4) from an FFmpeg filter graph at a device path;
// with `rotate`, the track's display matrix asks for that turn.
bool makeVideo(const std::string& devicePath, const std::string& filterGraph, std::optional<int> rotate = std::nullopt)
{
    // A device path with no host mapping returns false before any program is run.
    auto host = ns::DeviceRoot::hostPath(devicePath);
    if (!host)
        return false;
    std::filesystem::create_directories(host->parent_path());
    // The stream is first encoded to a side file, then copied without re-encoding into the final
    // path, so the rotate tag can be added in a second pass. The side file is removed at the end,
    // and a failed removal also makes the helper return false.
    auto plain = host->string() + ".plain.mp4";
    if (fixtures::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-filter_complex", filterGraph, "-c:v", "mpeg4", "-q:v", "2", "-f", "mp4", plain }) != 0)
        return false;
    std::vector<std::string> remux = { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", plain, "-c", "copy" };
    if (rotate)
        remux.insert(remux.end(), { "-metadata:s:v:0", fmt::format("rotate={}", *rotate) });
    remux.insert(remux.end(), { "-f", "mp4", host->string() });
    return fixtures::runProgram(remux) == 0 && std::filesystem::remove(plain);
}

// Red on the left half, blue on the right.
const std::string kRedBlue = "color=c=red:s=32x48:d=1[a];color=c=blue:s=32x48:d=1[b];[a][b]hstack";

std::string colourAt(const cg::ImagePtr& image, double fx, double fy)
{
    // Fractions become pixel indices by truncation. On a 64-pixel-wide frame, fx 0.25 gives column
    // 16, which lies inside the red half of kRedBlue.
    auto colour = image->colorAtPixel(static_cast<int>(image->pixelWidth() * fx), static_cast<int>(image->pixelHeight() * fy));
    if (colour.redComponent() > 0.8 && colour.blueComponent() < 0.2 && colour.greenComponent() < 0.2)
        return "red";
    if (colour.blueComponent() > 0.8 && colour.redComponent() < 0.2 && colour.greenComponent() < 0.2)
        return "blue";
    // Green needs only more than 0.4, not 0.8 like the other two colours. A pixel that fits none
    // of the three bands reads 'other'.
    if (colour.greenComponent() > 0.4 && colour.redComponent() < 0.2 && colour.blueComponent() < 0.2)
        return "green";
    return "other";
}

std::shared_ptr<CVAssetImageGenerator> generatorFor(const std::string& devicePath)
{
    return CVAssetImageGenerator::assetImageGeneratorWithAsset(av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(devicePath)));
}

class CVAssetImageGeneratorTests : public MainLoopFixture { };

TEST_F(CVAssetImageGeneratorTests, GivesTheFirstFrameOfAVideo)
{
    ASSERT_TRUE(makeVideo("/var/mobile/Downloads/clip.mp4", kRedBlue));
    av::Time actual = av::Time::invalid();
    // Time 0 at timescale 30 is exactly zero, and the actual time written back must match it
    // within 1e-9.
    auto picture = generatorFor("/var/mobile/Downloads/clip.mp4")->copyCGImageAtTime(av::Time::make(0, 30), &actual);
    ASSERT_TRUE(std::holds_alternative<cg::ImagePtr>(picture)) << std::get<ns::Error>(picture).description();
    auto image = std::get<cg::ImagePtr>(picture);
    // kRedBlue places two 32x48 colours side by side, which gives 64x48.
    EXPECT_EQ(image->size(), (cg::Size { 64, 48 }));
    EXPECT_EQ(colourAt(image, 0.25, 0.5), "red");
    EXPECT_EQ(colourAt(image, 0.75, 0.5), "blue");
    EXPECT_NEAR(actual.seconds(), 0.0, 1e-9);
}

TEST_F(CVAssetImageGeneratorTests, TakesTheFrameAtTheRequestedTime)
{
    ASSERT_TRUE(makeVideo("/var/mobile/Downloads/two.mp4",
        "color=c=red:s=64x48:d=1:r=25[a];color=c=0x00ff00:s=64x48:d=1:r=25[b];[a][b]concat=n=2:v=1:a=0"));
    auto generator = generatorFor("/var/mobile/Downloads/two.mp4");
    av::Time actual = av::Time::invalid();
    // Red runs for the first second and green for the next, both at 25 fps, so 1.5 s falls in the
    // green part. The actual time may differ by about one frame, which is 0.041 s.
    auto late = generator->copyCGImageAtTime(av::Time::makeWithSeconds(1.5, 600), &actual);
    ASSERT_TRUE(std::holds_alternative<cg::ImagePtr>(late));
    EXPECT_EQ(colourAt(std::get<cg::ImagePtr>(late), 0.5, 0.5), "green");
    EXPECT_NEAR(actual.seconds(), 1.5, 0.041);
    // Sixty seconds is far past the two-second end, yet a picture is still expected: the last
    // green frame.
    auto beyond = generator->copyCGImageAtTime(av::Time::makeWithSeconds(60, 600));
    ASSERT_TRUE(std::holds_alternative<cg::ImagePtr>(beyond)) << "a time beyond the end gives the last frame";
    EXPECT_EQ(colourAt(std::get<cg::ImagePtr>(beyond), 0.5, 0.5), "green");
}

TEST_F(CVAssetImageGeneratorTests, TurnsThePictureAsTheTrackAsksWhenAsked)
{
    // Each turn as FFmpeg's own tools show the file: where the red half (left as stored) ends up.
    struct Case {
        int rotate;
        cg::Size size;
        double redX, redY, blueX, blueY;
    };
    const Case cases[] = {
        { 90, { 48, 64 }, 0.5, 0.75, 0.5, 0.25 },
        { 180, { 64, 48 }, 0.75, 0.5, 0.25, 0.5 },
        { 270, { 48, 64 }, 0.5, 0.25, 0.5, 0.75 },
    };
    for (const auto& c : cases) {
        auto path = fmt::format("/var/mobile/Downloads/turned{}.mp4", c.rotate);
        ASSERT_TRUE(makeVideo(path, kRedBlue, c.rotate));
        auto generator = generatorFor(path);
        // Before the flag is set, the frame comes back as stored, whatever the rotate tag asks
        // for.
        auto asStored = std::get<cg::ImagePtr>(generator->copyCGImageAtTime(av::Time::zero()));
        EXPECT_EQ(asStored->size(), (cg::Size { 64, 48 })) << c.rotate;
        EXPECT_EQ(colourAt(asStored, 0.25, 0.5), "red") << c.rotate;

        // With the turn applied, 90 and 270 swap the size to 48x64 and put red at the bottom or
        // the top. 180 keeps 64x48 and moves red to the right.
        generator->setAppliesPreferredTrackTransform(true);
        auto shown = std::get<cg::ImagePtr>(generator->copyCGImageAtTime(av::Time::zero()));
        EXPECT_EQ(shown->size(), c.size) << c.rotate;
        EXPECT_EQ(colourAt(shown, c.redX, c.redY), "red") << c.rotate;
        EXPECT_EQ(colourAt(shown, c.blueX, c.blueY), "blue") << c.rotate;
    }
}

TEST_F(CVAssetImageGeneratorTests, FitsThePictureIntoTheMaximumSize)
{
    ASSERT_TRUE(makeVideo("/var/mobile/Downloads/turned.mp4", kRedBlue, 90));
    auto generator = generatorFor("/var/mobile/Downloads/turned.mp4");
    generator->setAppliesPreferredTrackTransform(true);
    // The turned frame is 48x64. Fitting it into 24x100 scales both sides by 0.5, because the
    // width is the tighter limit, which gives 24x32. Blue is on top, as in the 90-degree case.
    generator->setMaximumSize({ 24, 100 });
    auto limited = std::get<cg::ImagePtr>(generator->copyCGImageAtTime(av::Time::zero()));
    EXPECT_EQ(limited->size(), (cg::Size { 24, 32 }));
    EXPECT_EQ(colourAt(limited, 0.5, 0.25), "blue");
    EXPECT_EQ(colourAt(limited, 0.5, 0.75), "red");

    generator->setMaximumSize({ 1000, 1000 });
    // A limit larger than the frame leaves it at its natural 48x64.
    EXPECT_EQ(std::get<cg::ImagePtr>(generator->copyCGImageAtTime(av::Time::zero()))->size(), (cg::Size { 48, 64 })) << "never enlarged";
}

TEST_F(CVAssetImageGeneratorTests, AnAudioFileOrAMissingFileHasNoPicture)
{
    // This MP3 holds a picture but has no video track. It must fail with the same code and
    // description as a file that does not exist.
    ASSERT_TRUE(records::makeDeviceTone("/var/mobile/Downloads/song.mp3", records::spec([](auto& s) { s.pictures = 1; s.duration = 0.5; })));
    for (const char* path : { "/var/mobile/Downloads/song.mp3", "/var/mobile/Downloads/none.mp4" }) {
        auto picture = generatorFor(path)->copyCGImageAtTime(av::Time::zero());
        ASSERT_TRUE(std::holds_alternative<ns::Error>(picture)) << path;
        EXPECT_EQ(std::get<ns::Error>(picture).code, -11832);
        EXPECT_EQ(std::get<ns::Error>(picture).description(), "Error Domain=AVFoundationErrorDomain Code=-11832 \"Cannot Open\"");
    }
}

TEST_F(CVAssetImageGeneratorTests, AnswersEachTimeAsynchronouslyInOrder)
{
    ASSERT_TRUE(makeVideo("/var/mobile/Downloads/clip.mp4", kRedBlue));
    // The handler's writes are guarded by a mutex and an atomic count, so the test works whichever
    // thread delivers the answers. runUntil waits until both answers have arrived.
    std::mutex lock;
    std::vector<std::pair<double, CVAssetImageGenerator::Result>> answers;
    std::atomic<int> count = 0;
    generatorFor("/var/mobile/Downloads/clip.mp4")->generateCGImagesAsynchronouslyForTimes({ av::Time::zero(), av::Time::makeWithSeconds(0.5, 600) }, [&](av::Time requested, cg::ImagePtr image, av::Time, CVAssetImageGenerator::Result result, std::optional<ns::Error> error) {
        // A successful result must carry an image, and any other result must not.
        EXPECT_EQ(result == CVAssetImageGenerator::Result::Succeeded, image != nullptr);
        EXPECT_FALSE(error);
        std::lock_guard guard(lock);
        answers.emplace_back(requested.seconds(), result);
        ++count;
    });
    ASSERT_TRUE(runUntil([&] { return count == 2; }));
    std::lock_guard guard(lock);
    // Answers must come back in the order the times were given: zero first, then half a second.
    EXPECT_EQ(answers, (std::vector<std::pair<double, CVAssetImageGenerator::Result>> { { 0.0, CVAssetImageGenerator::Result::Succeeded }, { 0.5, CVAssetImageGenerator::Result::Succeeded } }));
}

TEST_F(CVAssetImageGeneratorTests, ThumbnailsOfAVideoFile)
{
    ASSERT_TRUE(makeVideo("/var/mobile/Downloads/wide.mp4", "color=c=red:s=640x480:d=1", 90));
    // The static helper applies the 90-degree turn to get 480x640, then halves both sides to
    // 240x320.
    auto thumbnail = CVMediaItem::getThumbnailFromVideo("/var/mobile/Downloads/wide.mp4");
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), (cg::Size { 240, 320 }));

    auto item = CVMediaItem::initWithFilePath("/var/mobile/Downloads/wide.mp4");
    EXPECT_FALSE(item->image());
    cg::ImagePtr given;
    // While no thumbnail exists, the call returns the current image, which is null, and delivers
    // the frame later on the main thread.
    EXPECT_EQ(item->loadThumbnailWithCompletionHandler([&](cg::ImagePtr image) { given = image; }), nullptr);
    ASSERT_TRUE(runUntil([&] { return given != nullptr; }));
    EXPECT_TRUE(ns::isMainThread());
    EXPECT_EQ(item->image(), given);
    EXPECT_EQ(given->size(), (cg::Size { 640, 480 })) << "the item's generator keeps the frame as stored";
    EXPECT_EQ(colourAt(given, 0.5, 0.5), "red");
}

}
