/*
 * Tests cg::Image end to end: building pictures from premultiplied 32-bit pixels, decoding bytes
 * made by libavcodec encoders and by the image's own PNG writer, rejecting bytes that hold no
 * picture, taking scale from file names, scaling, drawing with caps through a bitmap Context, and
 * looking up named pictures. Most tests start from makeFixture's 16 x 12 quadrant picture. They
 * compare read-back pixels with quadrantColor or regionColor through colorNear, because 8-bit
 * storage rounds each component. encodeWithFFmpeg turns an Image into straight RGBA bytes,
 * converts them with swscale into the encoder's pixel format, then drains the encoder so one still
 * picture comes out as bytes.
 */
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "GraphicsTesting.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/media/FFmpeg.h"

using cg::Color;
using cg::Image;
using cg::ImagePtr;
using graphics_testing::colorNear;

namespace {

// Four quadrants of distinct opaque colours, and a half-transparent band across the middle rows.
constexpr int kWidth = 16;
constexpr int kHeight = 12;

// Picks the left or right half by x and the upper or lower six rows by y, so (0, 0) gives index 0
// and (15, 11) gives 1 + 2 = 3.
Color quadrantColor(int x, int y)
{
    static const Color colors[] = { Color::rgba(0.9, 0.1, 0.1), Color::rgba(0.1, 0.8, 0.2), Color::rgba(0.1, 0.2, 0.9), Color::rgba(0.95, 0.9, 0.2) };
    return colors[(x >= kWidth / 2 ? 1 : 0) + (y >= kHeight / 2 ? 2 : 0)];
}

// Pixels are pushed row by row with x fastest, giving the width × height entries that
// imageWithPixels needs. With withAlphaBand set, only row 0 gets alpha 0.5.
ImagePtr makeFixture(bool withAlphaBand)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color c = quadrantColor(x, y);
            if (withAlphaBand && y == 0)
                c = c.colorWithAlphaComponent(0.5);
            pixels.push_back(c.premultipliedARGB32());
        }
    return Image::imageWithPixels(kWidth, kHeight, std::move(pixels));
}

// Encodes straight RGBA bytes with one of libavcodec's still-picture encoders.
ns::Bytes encodeWithFFmpeg(AVCodecID id, AVPixelFormat encoderFormat, const Image& image)
{
    // Returns empty bytes when this libavcodec build lacks the encoder or cannot open it. Callers
    // assert the bytes are not empty, so the test fails rather than skips.
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return {};
    av::ffmpeg::CodecContext context(avcodec_alloc_context3(codec));
    context->width = image.pixelWidth();
    context->height = image.pixelHeight();
    context->pix_fmt = encoderFormat;
    // avcodec_open2 refuses a video encoder without a valid time base, even for a single frame.
    context->time_base = { 1, 25 };
    // MJPEG gets a fixed quantiser of 2, scaled by FF_QP2LAMBDA, and a full colour range to match
    // the YUVJ format. A low quantiser keeps its error within the JPEG case's 0.06 tolerance.
    if (id == AV_CODEC_ID_MJPEG) {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 2;
        context->color_range = AVCOL_RANGE_JPEG;
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};

    // Components in 0…1 become straight bytes by rounding, e.g. 0.9 × 255 = 229.5 → 230.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            Color c = image.colorAtPixel(x, y);
            for (double v : { c.redComponent(), c.greenComponent(), c.blueComponent(), c.alphaComponent() })
                rgba.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
        }
    auto frame = av::ffmpeg::makeFrame();
    frame->width = context->width;
    frame->height = context->height;
    frame->format = encoderFormat;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    // Input and output sizes match, so swscale only converts the format. Accurate rounding and
    // full horizontal chroma keep the 4:4:4 JPEG input close to the source colours.
    SwsContext* scaler = sws_getContext(context->width, context->height, AV_PIX_FMT_RGBA, context->width, context->height,
        encoderFormat, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const std::uint8_t* source[] = { rgba.data() };
    int sourceStride[] = { context->width * 4 };
    sws_scale(scaler, source, sourceStride, 0, context->height, frame->data, frame->linesize);
    sws_freeContext(scaler);

    ns::Bytes out;
    auto packet = av::ffmpeg::makePacket();
    // Sending nullptr after the frame flushes the encoder, so the loop gathers every packet until
    // receive_packet stops returning 0.
    avcodec_send_frame(context.get(), frame.get());
    avcodec_send_frame(context.get(), nullptr);
    while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return out;
}

// A scale of 2 halves the size in points (4 x 6 pixels → 2 x 3). A wrong pixel count (15 for 4 x
// 4), a zero width or a zero scale each give no image. Reads outside the pixels return clear.
TEST(Image, PixelsSizeAndScale)
{
    auto image = makeFixture(false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (cg::Size { kWidth, kHeight }));
    EXPECT_TRUE(colorNear(image->colorAtPixel(0, 0), quadrantColor(0, 0)));
    EXPECT_TRUE(colorNear(image->colorAtPoint({ 15.5, 11.5 }), quadrantColor(15, 11)));
    EXPECT_EQ(image->colorAtPixel(-1, 0), Color::clearColor());
    EXPECT_EQ(image->colorAtPixel(kWidth, 0), Color::clearColor());

    auto retina = Image::imageWithPixels(4, 6, std::vector<std::uint32_t>(24, 0xff000000u), 2.0);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->size(), (cg::Size { 2, 3 }));

    EXPECT_FALSE(Image::imageWithPixels(4, 4, std::vector<std::uint32_t>(15, 0)));
    EXPECT_FALSE(Image::imageWithPixels(0, 4, {}));
    EXPECT_FALSE(Image::imageWithPixels(1, 1, { 0 }, 0.0));
}

TEST(Image, DecodesPicturesFromOtherEncoders)
{
    struct Case {
        const char* name;
        AVCodecID codec;
        AVPixelFormat format;
        bool alpha;
        double tolerance;
    };
    // Lossless PNG is held to 0.01, while lossy JPEG through YUV gets 0.06. Only the RGBA case
    // keeps the half-transparent row 0, which the probe at (5, 0) checks.
    const Case cases[] = {
        { "PNG with alpha", AV_CODEC_ID_PNG, AV_PIX_FMT_RGBA, true, 0.01 },
        { "PNG without alpha", AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24, false, 0.01 },
        { "JPEG", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ444P, false, 0.06 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = makeFixture(c.alpha);
        ns::Bytes bytes = encodeWithFFmpeg(c.codec, c.format, *original);
        ASSERT_FALSE(bytes.empty());
        auto decoded = Image::imageWithData(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), kWidth);
        EXPECT_EQ(decoded->pixelHeight(), kHeight);
        // No scale was passed to imageWithData, so the decoded picture has scale 1.
        EXPECT_EQ(decoded->scale(), 1.0);
        // Away from the quadrant edges, where JPEG's blocks blur colours together.
        for (auto [x, y] : { std::pair { 1, 1 }, { 14, 2 }, { 2, 10 }, { 13, 9 }, { 5, 0 } })
            EXPECT_TRUE(colorNear(decoded->colorAtPixel(x, y), original->colorAtPixel(x, y), c.tolerance)) << x << "," << y;
    }
}

// Decoding at scale 2 keeps every pixel but halves the size to 8 x 6 points. Each pixel, including
// the half-transparent row, must match within 0.01.
TEST(Image, PNGDataRoundTripKeepsTransparency)
{
    auto original = makeFixture(true);
    auto png = original->pngData();
    ASSERT_TRUE(png.has_value());
    auto decoded = Image::imageWithData(*png, 2.0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->scale(), 2.0);
    EXPECT_EQ(decoded->size(), (cg::Size { kWidth / 2.0, kHeight / 2.0 }));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(colorNear(decoded->colorAtPixel(x, y), original->colorAtPixel(x, y), 0.01)) << x << "," << y;
}

ns::Bytes wavBytes()
{
    // A valid 8-bit mono WAV file of 64 samples.
    ns::Bytes b;
    auto text = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
    // RIFF fields are little-endian. The RIFF size is the 36 header bytes after it plus 64 data
    // bytes. The fmt chunk declares PCM, one channel, 8000 Hz, 8000 bytes per second, 1-byte
    // blocks and 8 bits per sample.
    text("RIFF");
    u32(36 + 64);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    text("data");
    u32(64);
    for (int i = 0; i < 64; ++i)
        b.push_back(static_cast<std::uint8_t>(128 + (i % 8) * 10));
    return b;
}

// A PNG starts with an 8-byte signature and a 25-byte IHDR chunk. garbledPNG therefore keeps a
// whole header (33 bytes) with nonsense after it, and truncated stops inside IHDR before its CRC.
// Every case must give no image.
TEST(Image, BytesThatAreNotAPictureGiveNone)
{
    auto png = makeFixture(false)->pngData();
    ASSERT_TRUE(png);
    ns::Bytes truncated(png->begin(), png->begin() + 30);
    ns::Bytes garbledPNG = *png;
    for (std::size_t i = 33; i < garbledPNG.size(); ++i)
        garbledPNG[i] = static_cast<std::uint8_t>(i * 7);
    std::string text = "<html><body>not a picture</body></html>";
    struct Case {
        const char* name;
        ns::Bytes bytes;
    };
    const Case cases[] = {
        { "empty", {} },
        { "text", ns::Bytes(text.begin(), text.end()) },
        { "audio", wavBytes() },
        { "PNG cut after its header", truncated },
        { "PNG with garbage after its header", garbledPNG },
        { "zeros", ns::Bytes(4096, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Image::imageWithData(c.bytes));
    }
}

TEST(Image, FilesTakeTheirScaleFromTheName)
{
    // The process id in the folder name keeps concurrent runs of this test from sharing files.
    auto folder = std::filesystem::temp_directory_path() / fmt::format("cg-image-{}", ::getpid());
    std::filesystem::create_directories(folder);
    auto original = makeFixture(false);
    ASSERT_TRUE(original->writePNG(folder / "pic@2x.png"));
    ASSERT_TRUE(original->writePNG(folder / "pic.png"));
    // The @2x name sets scale 2, making the 16 x 12 pixels 8 x 6 points. The plain name stays at
    // scale 1.
    auto retina = Image::imageWithContentsOfFile(folder / "pic@2x.png");
    auto plain = Image::imageWithContentsOfFile(folder / "pic.png");
    ASSERT_TRUE(retina && plain);
    EXPECT_EQ(retina->scale(), 2.0);
    EXPECT_EQ(retina->size(), (cg::Size { kWidth / 2.0, kHeight / 2.0 }));
    EXPECT_EQ(plain->scale(), 1.0);
    EXPECT_FALSE(Image::imageWithContentsOfFile(folder / "missing.png"));
    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(original->writePNG(folder / "no-such-folder" / "x.png"));
    std::filesystem::remove_all(folder);
}

// 16 x 12 stretched to 100 x 90 makes each quadrant about 50 x 45 points, so probes at 20 and 80
// across, 20 and 70 down, sit well inside one quadrant each. A zero width gives no image.
TEST(Image, ScaledToSize)
{
    auto original = makeFixture(false);
    auto scaled = original->imageScaledToSize({ 100, 90 });
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), (cg::Size { 100, 90 }));
    // Each quadrant grows with the picture.
    EXPECT_TRUE(colorNear(scaled->colorAtPoint({ 20, 20 }), quadrantColor(0, 0)));
    EXPECT_TRUE(colorNear(scaled->colorAtPoint({ 80, 20 }), quadrantColor(15, 0)));
    EXPECT_TRUE(colorNear(scaled->colorAtPoint({ 20, 70 }), quadrantColor(0, 11)));
    EXPECT_TRUE(colorNear(scaled->colorAtPoint({ 80, 70 }), quadrantColor(15, 11)));
    EXPECT_FALSE(original->imageScaledToSize({ 0, 10 }));
}

// A 11 x 9 picture whose nine regions around the one-pixel middle (left cap 5, top cap 4) each
// have their own colour.
ImagePtr makeNineRegionImage(double scale = 1.0)
{
    int w = static_cast<int>(11 * scale), h = static_cast<int>(9 * scale);
    // At scale 2 every region doubles in pixels (22 x 18, caps 10 and 8, middle 2), so the picture
    // measures the same in points.
    int left = static_cast<int>(5 * scale), top = static_cast<int>(4 * scale), middle = static_cast<int>(scale);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column and row are 0 in the left or top cap, 1 in the middle band, 2 beyond. At
            // scale 1, x = 5 gives column 1 and x = 6 gives column 2.
            int column = x < left ? 0 : x < left + middle ? 1
                                                          : 2;
            int row = y < top ? 0 : y < top + middle ? 1
                                                     : 2;
            pixels.push_back(Color::rgba(column / 2.0, row / 2.0, 0.25 + 0.25 * (column == 1 || row == 1)).premultipliedARGB32());
        }
    return Image::imageWithPixels(w, h, std::move(pixels), scale);
}

// Must stay identical to the colour in makeNineRegionImage: red is column/2, green is row/2, and
// blue is 0.5 in the middle band, 0.25 elsewhere.
Color regionColor(int column, int row)
{
    return Color::rgba(column / 2.0, row / 2.0, 0.25 + 0.25 * (column == 1 || row == 1));
}

TEST(Image, StretchableDrawingKeepsTheCaps)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(fmt::format("scale {}", scale));
        // Caps are given in points, so scale 2 expects the same insets. Top and bottom 4 plus left
        // and right 5 leave the one-point middle: 5 + 1 + 5 = 11 and 4 + 1 + 4 = 9.
        auto stretchable = makeNineRegionImage(scale)->stretchableImageWithLeftCapWidth(5, 4);
        ASSERT_TRUE(stretchable);
        EXPECT_EQ(stretchable->capInsets(), (cg::EdgeInsets { 4, 5, 4, 5 }));
        auto context = cg::Context::bitmapContext({ 60, 40 }, scale);
        context->drawImage(*stretchable, { 0, 0, 60, 40 });
        auto drawn = context->image();
        // Caps keep their size in points at the edges; the middle fills the rest.
        struct Probe {
            double x, y;
            int column, row;
        };
        // In the 60 x 40 rectangle the middle spans x 5…55 and y 4…36, so probes sit just either
        // side of those edges, e.g. 54.8 against 55.2.
        const Probe probes[] = {
            { 0, 0, 0, 0 },
            { 4.5, 3.5, 0, 0 },
            { 5.2, 3.5, 1, 0 },
            { 54.8, 3.5, 1, 0 },
            { 55.2, 0, 2, 0 },
            { 59.5, 3.5, 2, 0 },
            { 0, 4.2, 0, 1 },
            { 30, 20, 1, 1 },
            { 59.5, 35.8, 2, 1 },
            { 0, 36.2, 0, 2 },
            { 30, 39.5, 1, 2 },
            { 59.5, 39.5, 2, 2 },
        };
        for (const auto& p : probes)
            EXPECT_TRUE(colorNear(drawn->colorAtPoint({ p.x, p.y }), regionColor(p.column, p.row))) << p.x << "," << p.y;
    }
}

TEST(Image, CapsWiderThanThePictureScaleIt)
{
    // A 30-point picture with 44-point caps has no middle: it simply scales.
    auto closebox = makeFixture(false)->stretchableImageWithLeftCapWidth(44, 44);
    // The 32 x 24 rectangle is twice the fixture's size. (4, 4) and (28, 20) fall in its top-left
    // and bottom-right quadrants.
    auto context = cg::Context::bitmapContext({ 32, 24 });
    context->drawImage(*closebox, { 0, 0, 32, 24 });
    auto drawn = context->image();
    EXPECT_TRUE(colorNear(drawn->colorAtPoint({ 4, 4 }), quadrantColor(0, 0)));
    EXPECT_TRUE(colorNear(drawn->colorAtPoint({ 28, 20 }), quadrantColor(15, 11)));
}

TEST(Image, CapsShrinkWhenTheRectangleIsSmaller)
{
    auto stretchable = makeNineRegionImage()->stretchableImageWithLeftCapWidth(5, 4);
    // The 6-point width is less than the 10 points of both side caps together. The first pixel
    // must still show the top-left region and the last the bottom-right.
    auto context = cg::Context::bitmapContext({ 6, 9 });
    context->drawImage(*stretchable, { 0, 0, 6, 9 });
    auto drawn = context->image();
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(0, 0), regionColor(0, 0)));
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(5, 8), regionColor(2, 2)));
}

TEST(Image, ResizableMiddleTiles)
{
    // Caps of one pixel around a middle of two columns, black then white.
    std::vector<std::uint32_t> pixels;
    const std::uint32_t red = 0xffff0000u, black = 0xff000000u, white = 0xffffffffu;
    for (int y = 0; y < 3; ++y)
        for (std::uint32_t p : { red, black, white, red })
            pixels.push_back(p);
    // Pixels are opaque, so premultiplied and straight values agree. Per the test,
    // resizableImageWithCapInsets defaults to tiling the middle.
    auto image = Image::imageWithPixels(4, 3, pixels)->resizableImageWithCapInsets({ 1, 1, 1, 1 });
    EXPECT_EQ(image->resizingMode(), Image::ResizingMode::Tile);
    auto context = cg::Context::bitmapContext({ 10, 3 });
    context->drawImage(*image, { 0, 0, 10, 3 });
    auto drawn = context->image();
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(0, 1), Color::redColor()));
    // The two middle columns repeat across pixels 1…8, so odd x is black and even x is white, e.g.
    // x = 8 is white.
    for (int x = 1; x < 9; ++x)
        EXPECT_TRUE(colorNear(drawn->colorAtPixel(x, 1), x % 2 ? Color::blackColor() : Color::whiteColor())) << x;
    EXPECT_TRUE(colorNear(drawn->colorAtPixel(9, 1), Color::redColor()));
}

TEST(Image, NamedImagesFromTheBundle)
{
    // Needs these pictures in the test bundle. A name resolves with or without .png, a repeat
    // lookup returns the same pointer, a path into a nested bundle works, and an unknown name
    // gives none.
    auto bare = Image::imageNamed("noAtwork");
    auto withExtension = Image::imageNamed("noAtwork.png");
    ASSERT_TRUE(bare);
    ASSERT_TRUE(withExtension);
    EXPECT_EQ(bare->size(), (cg::Size { 100, 90 }));
    EXPECT_EQ(withExtension->pixelWidth(), bare->pixelWidth());
    EXPECT_EQ(Image::imageNamed("noAtwork"), bare) << "named images are cached";

    auto bar = Image::imageNamed("Spanrail.bundle/SpanrailRed.png");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->size(), (cg::Size { 11, 9 }));
    EXPECT_GT(bar->colorAtPoint({ 5, 4 }).redComponent(), 0.5);

    EXPECT_FALSE(Image::imageNamed("noSuchPicture"));
}

}
