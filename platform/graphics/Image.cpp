/*
 * Makes images from pixels, encoded bytes, host files or bundle resources, and derives resizable,
 * rescaled and PNG-encoded forms from them. Pixels sit behind a shared pointer, so resizable
 * copies and cairo surfaces share one buffer. imageNamed keeps a mutex-guarded cache of every
 * image it finds, per name, for the process.
 */
#include "platform/graphics/Image.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/Rect.h"

namespace cg {

namespace {

// Subclass with public constructors, so std::make_shared can reach Image's protected ones.
struct SharedImage : Image {
    SharedImage(const Image& other)
        : Image(other)
    {
    }
    SharedImage(int w, int h, std::shared_ptr<const std::vector<std::uint32_t>> pixels, double scale)
        : Image(w, h, std::move(pixels), scale)
    {
    }
};

// None when the file won't open or a read error sets badbit; reaching end of file is success.
std::optional<ns::Bytes> readFile(const std::filesystem::path& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    ns::Bytes bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// "name@2x.png" -> 2; anything else -> 1.
double scaleFromFileName(const std::filesystem::path& path)
{
    std::string stem = path.stem().string();
    if (ns::hasSuffix(stem, "@2x"))
        return 2.0;
    if (ns::hasSuffix(stem, "@3x"))
        return 3.0;
    return 1.0;
}

// cairo's PNG stream callback: appends each chunk to the ns::Bytes passed as the closure and
// always reports success.
cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto& bytes = *static_cast<ns::Bytes*>(closure);
    bytes.insert(bytes.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}

Image::Image(int pixelWidth, int pixelHeight, std::shared_ptr<const std::vector<std::uint32_t>> pixels, double scale)
    : m_width(pixelWidth)
    , m_height(pixelHeight)
    , m_scale(scale)
    , m_pixels(std::move(pixels))
{
}

ImagePtr Image::imageWithPixels(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale)
{
    // Written as !(scale > 0) so that NaN is rejected along with zero and negatives.
    if (pixelWidth <= 0 || pixelHeight <= 0 || !(scale > 0))
        return nullptr;
    // Multiplies in size_t so large sizes can't overflow int; 4 by 3 pixels needs exactly 12
    // values.
    if (pixels.size() != static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight))
        return nullptr;
    auto shared = std::make_shared<const std::vector<std::uint32_t>>(std::move(pixels));
    return std::make_shared<SharedImage>(pixelWidth, pixelHeight, std::move(shared), scale);
}

ImagePtr Image::imageWithData(const ns::Bytes& data, double scale)
{
    return ImageDecoder::decode(data, scale);
}

ImagePtr Image::imageWithContentsOfFile(const std::filesystem::path& hostPath)
{
    auto bytes = readFile(hostPath);
    if (!bytes)
        return nullptr;
    return ImageDecoder::decode(*bytes, scaleFromFileName(hostPath));
}

ImagePtr Image::imageNamed(std::string_view name)
{
    if (name.empty())
        return nullptr;
    static std::mutex lock;
    // std::less<> lets find() take the string_view without building a std::string.
    static std::map<std::string, ImagePtr, std::less<>> cache; // guarded by lock
    {
        std::lock_guard guard(lock);
        // The lock is held only for the lookup, not the decode, so two threads may decode the same
        // name at once.
        if (auto it = cache.find(name); it != cache.end())
            return it->second;
    }

    std::string extension = ns::pathExtension(name);
    // Without an extension the whole name is the stem and "png" is assumed.
    std::string stem = extension.empty() ? std::string(name) : ns::stringByDeletingPathExtension(name);
    if (extension.empty())
        extension = "png";
    const auto& bundle = ns::Bundle::mainBundle();
    ImagePtr image;
    // The plain name is tried before "@2x"; the search stops at the first resource found, even if
    // decoding it then fails.
    for (const auto& candidate : { stem, stem + "@2x" }) {
        if (auto path = bundle.pathForResource(candidate, extension)) {
            image = imageWithContentsOfFile(*path);
            break;
        }
    }
    if (!image)
        return nullptr;
    std::lock_guard guard(lock);
    // emplace leaves an entry another thread inserted meanwhile in place and returns that one, so
    // every caller shares a single image per name.
    return cache.emplace(std::string(name), std::move(image)).first->second;
}

Size Image::size() const
{
    // 200 by 100 pixels at scale 2 gives 100 by 50 points.
    return { m_width / m_scale, m_height / m_scale };
}

Color Image::colorAtPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Color::clearColor();
    // Rows follow one another without padding, so pixel (x, y) is at y * width + x.
    return Color::fromPremultipliedARGB32((*m_pixels)[static_cast<std::size_t>(y) * m_width + x]);
}

Color Image::colorAtPoint(Point p) const
{
    // Flooring maps a point to the pixel that covers it: x 0.9 at scale 2 is 1.8, pixel 1;
    // negative points land outside and give clear.
    return colorAtPixel(static_cast<int>(std::floor(p.x * m_scale)), static_cast<int>(std::floor(p.y * m_scale)));
}

ImagePtr Image::stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const
{
    Size s = size();
    // A left cap of 10 on a 30-point width leaves a right cap of 19 and a 1-point middle; a cap
    // past the extent takes it all and the far cap becomes 0.
    auto caps = [](long cap, double extent) -> std::pair<double, double> {
        if (cap <= 0)
            return { 0, 0 };
        double first = std::min(static_cast<double>(cap), extent);
        return { first, std::max(0.0, extent - first - 1.0) };
    };
    auto [left, right] = caps(leftCapWidth, s.width);
    auto [top, bottom] = caps(topCapHeight, s.height);
    return resizableImageWithCapInsets({ top, left, bottom, right }, ResizingMode::Stretch);
}

ImagePtr Image::resizableImageWithCapInsets(const EdgeInsets& capInsets, ResizingMode mode) const
{
    // The copy shares the pixel buffer; only insets and mode differ, with negative insets raised
    // to 0.
    auto copy = std::make_shared<SharedImage>(*this);
    auto clampCap = [](double v) { return std::max(0.0, v); };
    copy->m_capInsets = { clampCap(capInsets.top), clampCap(capInsets.left), clampCap(capInsets.bottom), clampCap(capInsets.right) };
    copy->m_resizingMode = mode;
    return copy;
}

ImagePtr Image::imageScaledToSize(Size newSize) const
{
    // Returns none whenever bitmapContext refuses the size.
    auto context = Context::bitmapContext(newSize, m_scale);
    if (!context)
        return nullptr;
    context->drawImage(*this, Rect { { 0, 0 }, newSize });
    return context->image();
}

cairo::Surface Image::makeSurface() const
{
    // The surface reads the shared pixels in place and holds a reference to them (released by
    // cairo's destroy callback), so a surface kept by a pattern never outlives its pixels.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(m_pixels->data()));
    // Stride is width * 4 because ARGB32 pixels are four bytes and rows carry no padding.
    cairo::Surface surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, m_width, m_height, m_width * 4));
    using PixelsRef = std::shared_ptr<const std::vector<std::uint32_t>>;
    // Static so its address stays one fixed identity for the attached data.
    static cairo_user_data_key_t pixelsKey;
    auto keeper = std::make_unique<PixelsRef>(m_pixels);
    auto release = [](void* p) { std::unique_ptr<PixelsRef> adopted(static_cast<PixelsRef*>(p)); };
    // Ownership passes to cairo only when attaching succeeds; otherwise keeper frees the extra
    // reference on return.
    if (cairo_surface_set_user_data(surface.get(), &pixelsKey, keeper.get(), release) == CAIRO_STATUS_SUCCESS)
        (void)keeper.release(); // now owned by the surface
    return surface;
}

std::optional<ns::Bytes> Image::pngData() const
{
    auto surface = makeSurface();
    ns::Bytes bytes;
    if (cairo_surface_write_to_png_stream(surface.get(), appendToBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return bytes;
}

bool Image::writePNG(const std::filesystem::path& hostPath) const
{
    auto bytes = pngData();
    if (!bytes)
        return false;
    // Truncates any existing file.
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // flush() returns the stream, whose state is false if the open or the write failed.
    return static_cast<bool>(out.flush());
}

}
