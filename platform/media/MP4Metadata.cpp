/*
 * Reads the metadata items of an MPEG-4 file held in memory. readMetadata looks for 'meta' boxes
 * at the top level, directly in 'moov', and in 'moov'/'udta'. readMeta chooses by the meta's
 * handler type: 'ID32' boxes go to parseID3v2, and the 'ilst' of an 'mdir' meta goes to
 * readItemList. Each 'data' box in an item list becomes one item of the iTunes key space, with its
 * value decoded by decodeData. Items are appended in the order their boxes appear in the file.
 */
#include "platform/media/MP4Metadata.h"

#include "platform/foundation/Log.h"
#include "platform/media/ID3v2.h"
#include "platform/media/MP4Boxes.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/TextDecoding.h"

namespace av::mp4 {

namespace {

using Span = std::span<const std::uint8_t>;

// The four characters as a big-endian integer, the form the iTunes keys take here: 'covr' becomes
// 0x636F7672.
std::uint32_t codeOf(const std::string& type)
{
    std::uint32_t code = 0;
    for (char c : type)
        code = (code << 8) | static_cast<std::uint8_t>(c);
    return code;
}

// A big-endian integer of 1 to 8 bytes, signed or not; none when it doesn't fit 64 signed bits.
std::optional<std::int64_t> readInteger(Span b, bool isSigned)
{
    if (b.empty() || b.size() > 8)
        return std::nullopt;
    std::uint64_t v = 0;
    for (auto byte : b)
        v = (v << 8) | byte;
    // A signed value shorter than 64 bits is sign-extended: bytes FF FE give 0xFFFE, whose top bit
    // is set, so the high 48 bits are filled and the result is -2. An unsigned 8-byte value with
    // its top bit set doesn't fit int64 and gives none.
    const auto bits = static_cast<unsigned>(b.size() * 8);
    const bool negative = (v >> (bits - 1)) & 1;
    if (isSigned && negative && bits < 64)
        v |= ~std::uint64_t(0) << bits;
    else if (!isSigned && negative && bits == 64)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// The value of a 'data' box, by its well-known type.
void decodeData(Span payload, MetadataItem::Properties& p)
{
    // The well-known type is the low 24 bits of the first word. The caller has checked for at
    // least 8 bytes, so bytes 1 to 3 and subspan(8) are in range; the second word is skipped.
    const std::uint32_t type = ((payload[1] << 16) | (payload[2] << 8) | payload[3]) & 0xFFFFFF;
    const Span value = payload.subspan(8);
    switch (type) {
    case 1:
        p.value = ns::Value(text::fromUTF8OrLatin1(value));
        p.dataType = std::string(kMetadataBaseDataTypeUTF8);
        return;
    case 2:
        p.value = ns::Value(text::fromUTF16(value, true));
        p.dataType = std::string(kMetadataBaseDataTypeUTF16);
        return;
    case 13:
    case 14:
    case 27:
        p.value = ns::Value(ns::Bytes(value.begin(), value.end()));
        p.dataType = std::string(type == 13 ? kMetadataBaseDataTypeJPEG : (type == 14 ? kMetadataBaseDataTypePNG : kMetadataBaseDataTypeBMP));
        return;
    case 21:
    case 22:
        // Type 21 is read as signed and 22 as unsigned. Values of 5 to 8 bytes are typed SInt64
        // and shorter ones SInt32; an unreadable length falls through to raw data.
        if (auto number = readInteger(value, type == 21)) {
            p.value = ns::Value(*number);
            p.dataType = std::string(value.size() > 4 ? kMetadataBaseDataTypeSInt64 : kMetadataBaseDataTypeSInt32);
            return;
        }
        break;
    default:
        break;
    }
    // Unknown types and unreadable integers keep their bytes as raw data.
    p.value = ns::Value(ns::Bytes(value.begin(), value.end()));
    p.dataType = std::string(kMetadataBaseDataTypeRawData);
}

void readItemList(Span ilst, MetadataItems& items)
{
    for (const Box& entry : parseBoxes(ilst).boxes) {
        const Span entryBytes = payloadOf(ilst, entry);
        const auto children = parseBoxes(entryBytes).boxes;
        ns::Dictionary freeform;
        for (const Box& child : children) {
            const Span payload = payloadOf(entryBytes, child);
            // 'mean' and 'name' carry 4 bytes of version and flags before their text. They are
            // gathered in a first pass so every 'data' item of the entry gets them as extra
            // attributes, wherever they sit.
            if ((child.type == "mean" || child.type == "name") && payload.size() >= 4)
                freeform[child.type] = ns::Value(text::fromUTF8OrLatin1(payload.subspan(4)));
        }
        for (const Box& child : children) {
            const Span payload = payloadOf(entryBytes, child);
            if (child.type != "data" || payload.size() < 8)
                continue;
            // payload.size() - 8 is the picture's byte count. A picture that is too large is
            // logged in MB (>> 20) and skipped, while the entry's other 'data' boxes are still
            // read.
            if (entry.type == "covr" && payload.size() - 8 > kLargestEmbeddedPicture) {
                ns::logf("MP4: a picture of {} bytes is left out: pictures over {} MB are not read", payload.size() - 8,
                    kLargestEmbeddedPicture >> 20);
                continue;
            }
            MetadataItem::Properties p;
            p.keySpace = std::string(AVMetadataKeySpaceiTunes);
            // An entry with several 'data' boxes gives several items under the same key.
            p.key = ns::Value(static_cast<std::int64_t>(codeOf(entry.type)));
            p.extraAttributes = freeform;
            decodeData(payload, p);
            items.push_back(MetadataItem::itemWithProperties(std::move(p)));
        }
    }
}

void readID32Boxes(Span children, const BoxList& boxes, MetadataItems& items)
{
    for (const Box& box : boxes.boxes) {
        if (box.type != "ID32")
            continue;
        // An 'ID32' box shorter than 6 bytes yields nothing.
        auto content = parseID32Box(payloadOf(children, box));
        if (!content)
            continue;
        for (auto& item : parseID3v2(content->tag))
            items.push_back(std::move(item));
    }
}

void readMeta(Span metaPayload, MetadataItems& items)
{
    const Span children = metaChildren(metaPayload);
    const BoxList boxes = parseBoxes(children);
    std::optional<std::string> handler;
    // When more than one 'hdlr' is present, the last one decides.
    for (const Box& box : boxes.boxes) {
        if (box.type == "hdlr")
            handler = handlerType(payloadOf(children, box));
    }
    if (handler == "ID32") {
        readID32Boxes(children, boxes, items);
        return;
    }
    // A meta box with any other handler, or with none, contributes no items.
    if (handler != "mdir")
        return;
    for (const Box& box : boxes.boxes) {
        if (box.type == "ilst")
            readItemList(payloadOf(children, box), items);
    }
}

// The meta boxes directly inside a container box.
void readMetaBoxesIn(Span container, MetadataItems& items)
{
    for (const Box& box : parseBoxes(container).boxes) {
        if (box.type == "meta")
            readMeta(payloadOf(container, box), items);
    }
}

}

MetadataItems readMetadata(std::span<const std::uint8_t> file)
{
    MetadataItems items;
    // A top-level 'meta' box is read the same way as one inside 'moov'.
    for (const Box& box : parseBoxes(file).boxes) {
        const Span payload = payloadOf(file, box);
        if (box.type == "meta")
            readMeta(payload, items);
        if (box.type != "moov")
            continue;
        readMetaBoxesIn(payload, items);
        for (const Box& child : parseBoxes(payload).boxes) {
            if (child.type == "udta")
                readMetaBoxesIn(payloadOf(payload, child), items);
        }
    }
    return items;
}

}
