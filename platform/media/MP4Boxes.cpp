/*
 * Walks the boxes of an MPEG-4 file, either from bytes in memory or header by header from disk,
 * and appends an ID3 tag to a file as a new top-level box. walkBoxes is the single walker.
 * parseBoxes feeds it from a span and readTopLevelBoxes from a file, and both return a BoxList
 * whose complete flag says whether the boxes cover the range exactly. appendID32Box needs that
 * flag and an 'ftyp' first box before it writes. It then builds the whole 'meta' box in memory and
 * writes it after the file's last byte. packLanguage and parseID32Box are the two sides of one
 * 15-bit language packing.
 */
#include "platform/media/MP4Boxes.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

namespace av::mp4 {

namespace {

using Span = std::span<const std::uint8_t>;

// Closes the file when a File goes out of scope, so every early return in readTopLevelBoxes and
// appendID32Box releases it.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Big-endian reads; the caller must have 4 (or 8) readable bytes at b.
std::uint32_t read32(const std::uint8_t* b) { return (std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }
std::uint64_t read64(const std::uint8_t* b) { return (std::uint64_t(read32(b)) << 32) | read32(b + 4); }

void append32(ns::Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void appendType(ns::Bytes& out, std::string_view type) { out.insert(out.end(), type.begin(), type.end()); }

// False on a failed seek or a short read, which walkBoxes treats as a damaged end and so leaves
// the list incomplete.
bool readAt(std::FILE* file, std::uint64_t offset, std::uint8_t* buffer, std::size_t length)
{
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, length, file) == length;
}

// The box header at `offset`, given up to 32 bytes starting there and the bytes left in the range.
std::optional<Box> parseHeader(const std::uint8_t* header, std::size_t available, std::uint64_t offset, std::uint64_t remaining)
{
    // Even the smallest header, a 32-bit size and a type, needs 8 bytes both read and left in the
    // range.
    if (available < 8 || remaining < 8)
        return std::nullopt;
    Box box;
    box.offset = offset;
    box.type.assign(reinterpret_cast<const char*>(header + 4), 4);
    box.headerSize = 8;
    std::uint64_t size = read32(header);
    // A size of 1 means a 64-bit size follows the type, making the header 16 bytes.
    if (size == 1) {
        if (available < 16 || remaining < 16)
            return std::nullopt;
        size = read64(header + 8);
        box.headerSize = 16;
    } else if (size == 0) {
        // A size of 0 means the box takes the rest of the range; appendID32Box uses extendsToEnd
        // to give such a last box a real size.
        size = remaining;
        box.extendsToEnd = true;
    }
    // A 'uuid' box carries a 16-byte extended type after its size fields.
    if (box.type == "uuid")
        box.headerSize += 16;
    // Every accepted box is at least as big as its header, so at least 8 bytes, which keeps the
    // walk moving forward and never past the range.
    if (size < box.headerSize || size > remaining)
        return std::nullopt;
    box.size = size;
    return box;
}

// The boxes one after the other over `size` bytes, each header read by `read(offset, buffer,
// length)` (up to 32 bytes); incomplete where a header cannot be read or makes no sense.
template<typename Read>
BoxList walkBoxes(std::uint64_t size, Read read)
{
    BoxList list;
    std::uint64_t offset = 0;
    while (offset < size) {
        std::uint8_t header[32] = {};
        // 32 bytes covers the largest header (16 plus a uuid's 16), but no more than remains;
        // parseHeader checks whether the shorter read near the end is enough.
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof header, size - offset));
        if (!read(offset, header, length))
            return list;
        auto box = parseHeader(header, length, offset, size - offset);
        if (!box)
            return list;
        list.boxes.push_back(*box);
        offset += box->size;
    }
    // Reached only when offset lands exactly on size, since parseHeader rejects any box larger
    // than what remains.
    list.complete = true;
    return list;
}

// Five bits per letter, as letter minus 0x60: 'eng' gives (5<<10)|(14<<5)|7 = 0x15C7. Anything
// that isn't three lowercase letters is written as 'und'.
std::uint16_t packLanguage(std::string_view language)
{
    const bool valid = language.size() == 3
        && std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!valid)
        language = "und";
    std::uint16_t packed = 0;
    for (char c : language)
        packed = std::uint16_t((packed << 5) | ((c - 0x60) & 0x1F));
    return packed;
}

}

BoxList parseBoxes(std::span<const std::uint8_t> bytes)
{
    return walkBoxes(bytes.size(), [&](std::uint64_t offset, std::uint8_t* header, std::size_t length) {
        std::copy_n(bytes.data() + offset, length, header);
        return true;
    });
}

std::optional<BoxList> readTopLevelBoxes(const std::filesystem::path& hostFile)
{
    std::error_code error;
    // The error_code overloads report a missing file or a failed size query through error instead
    // of throwing.
    if (!std::filesystem::is_regular_file(hostFile, error))
        return std::nullopt;
    const std::uint64_t fileSize = std::filesystem::file_size(hostFile, error);
    if (error)
        return std::nullopt;
    File file(std::fopen(hostFile.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    // Only headers are read, so large payloads such as media data are never loaded.
    return walkBoxes(fileSize, [&](std::uint64_t offset, std::uint8_t* header, std::size_t length) {
        return readAt(file.get(), offset, header, length);
    });
}

std::span<const std::uint8_t> payloadOf(std::span<const std::uint8_t> bytes, const Box& box)
{
    // box must come from parsing these same bytes, or the subspan can fall outside them.
    return bytes.subspan(static_cast<std::size_t>(box.payloadOffset()), static_cast<std::size_t>(box.payloadSize()));
}

std::span<const std::uint8_t> metaChildren(std::span<const std::uint8_t> metaPayload)
{
    // QuickTime's meta box starts directly with a child, so a 'hdlr' type at bytes 4 to 7 means
    // there is no version-and-flags field to skip.
    if (metaPayload.size() >= 8 && std::string_view(reinterpret_cast<const char*>(metaPayload.data() + 4), 4) == "hdlr")
        return metaPayload;
    return metaPayload.size() >= 4 ? metaPayload.subspan(4) : Span {};
}

std::optional<std::string> handlerType(std::span<const std::uint8_t> hdlrPayload)
{
    // version and flags (4), pre-defined (4), handler type (4)
    if (hdlrPayload.size() < 12)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(hdlrPayload.data() + 8), 4);
}

std::optional<ID32Content> parseID32Box(std::span<const std::uint8_t> payload)
{
    // version and flags (4), pad bit and packed language (2), the tag
    if (payload.size() < 6)
        return std::nullopt;
    // The top bit of these two bytes is padding and is dropped by the 0x1F masks; each 5-bit group
    // plus 0x60 gives back a letter, so 0x15C7 gives 'eng'.
    const std::uint16_t packed = std::uint16_t((payload[4] << 8) | payload[5]);
    ID32Content content;
    for (int shift = 10; shift >= 0; shift -= 5)
        content.language += static_cast<char>(((packed >> shift) & 0x1F) + 0x60);
    // The tag points into payload and lives only as long as those bytes.
    content.tag = payload.subspan(6);
    return content;
}

bool appendID32Box(const std::filesystem::path& hostFile, const ns::Bytes& id3Tag, std::string_view language)
{
    if (id3Tag.empty())
        return false;
    const auto top = readTopLevelBoxes(hostFile);
    // An incomplete walk means the file's end is not a box boundary, and a first box other than
    // 'ftyp' means the file is not taken as MPEG-4.
    if (!top || !top->complete || top->boxes.empty() || top->boxes.front().type != "ftyp")
        return false;

    constexpr std::uint32_t kHdlrSize = 8 + 4 + 4 + 4 + 12 + 1; // header, version, pre-defined, type, reserved, name
    const std::uint64_t id32Size = 8 + 4 + 2 + std::uint64_t(id3Tag.size());
    // For a 100-byte tag, id32Size is 8+4+2+100 = 114 and metaSize is 8+4+33+114 = 159; the meta
    // box has a 32-bit size field, so larger totals are refused.
    const std::uint64_t metaSize = 8 + 4 + kHdlrSize + id32Size;
    if (metaSize > 0xFFFFFFFFull)
        return false;

    ns::Bytes box;
    box.reserve(static_cast<std::size_t>(metaSize));
    append32(box, static_cast<std::uint32_t>(metaSize));
    appendType(box, "meta");
    // Version and flags of the ISO meta box, then its 'hdlr' child with version, pre-defined value
    // and handler type 'ID32'.
    append32(box, 0);
    append32(box, kHdlrSize);
    appendType(box, "hdlr");
    append32(box, 0);
    append32(box, 0);
    appendType(box, "ID32");
    // The 12 reserved bytes, then the name as a single zero byte.
    box.insert(box.end(), 12 + 1, 0);
    append32(box, static_cast<std::uint32_t>(id32Size));
    appendType(box, "ID32");
    append32(box, 0);
    const std::uint16_t packed = packLanguage(language);
    box.push_back(std::uint8_t(packed >> 8));
    box.push_back(std::uint8_t(packed));
    box.insert(box.end(), id3Tag.begin(), id3Tag.end());

    // The box is built before the file is opened for writing, so a refused size or layout changes
    // nothing in the file.
    File file(std::fopen(hostFile.c_str(), "r+b"));
    if (!file)
        return false;
    // A last box that runs to the end of the file gets its real size before anything follows it.
    const Box& last = top->boxes.back();
    // The header's 0 is replaced with last.size, the bytes from its offset to the old end. A size
    // of 0 implies the 8-byte header, so the 32-bit field sits at last.offset.
    if (last.extendsToEnd) {
        if (last.size > 0xFFFFFFFFull)
            return false;
        std::uint8_t size[4] = { std::uint8_t(last.size >> 24), std::uint8_t(last.size >> 16), std::uint8_t(last.size >> 8),
            std::uint8_t(last.size) };
        if (fseeko(file.get(), static_cast<off_t>(last.offset), SEEK_SET) != 0 || std::fwrite(size, 1, 4, file.get()) != 4)
            return false;
    }
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        return false;
    if (std::fwrite(box.data(), 1, box.size(), file.get()) != box.size())
        return false;
    // The flush result reports whether the buffered bytes reached the file; the fclose in
    // FileCloser is not checked.
    return std::fflush(file.get()) == 0;
}

}
