#include "platform/media/ID3v2.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/MetadataKeys.h"
#include "platform/media/TextDecoding.h"

namespace av {

namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::size_t kHeaderLength = 10;
constexpr std::uint32_t kMaxSyncsafe = (1u << 28) - 1;

constexpr std::array<std::string_view, 21> kPictureTypes = {
    "Other",
    "32x32 pixels 'file icon' (PNG only)",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. label side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

enum Encoding : std::uint8_t { Latin1 = 0,
    UTF16 = 1,
    UTF16BE = 2,
    UTF8 = 3 };

std::uint32_t syncsafe(Span b) { return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]; }
std::uint32_t bigEndian32(Span b) { return (std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }
std::uint32_t bigEndian24(Span b) { return (b[0] << 16) | (b[1] << 8) | b[2]; }

ns::Bytes removeUnsynchronisation(Span data)
{
    ns::Bytes out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && i + 1 < data.size() && data[i + 1] == 0x00)
            ++i;
    }
    return out;
}

bool isFrameIDCharacter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isFrameID(Span bytes, std::size_t pos, std::size_t length)
{
    if (pos + length > bytes.size())
        return false;
    return std::all_of(bytes.begin() + pos, bytes.begin() + pos + length, isFrameIDCharacter);
}

std::string decodeText(Span bytes, std::uint8_t encoding)
{
    switch (encoding) {
    case Latin1:
        return text::fromLatin1(bytes);
    case UTF16: // with a byte-order mark; big-endian without one
    case UTF16BE:
        return text::fromUTF16(bytes, true);
    default:
        return text::fromUTF8OrLatin1(bytes);
    }
}

// One terminated text at the start of `data`; `data` moves past it and its terminator.
std::string takeText(Span& data, std::uint8_t encoding)
{
    std::size_t end = data.size();
    std::size_t terminator = 0;
    if (encoding == UTF16 || encoding == UTF16BE) {
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            if (data[i] == 0 && data[i + 1] == 0) {
                end = i;
                terminator = 2;
                break;
            }
        }
    } else {
        auto it = std::find(data.begin(), data.end(), std::uint8_t(0));
        if (it != data.end()) {
            end = static_cast<std::size_t>(it - data.begin());
            terminator = 1;
        }
    }
    std::string result = decodeText(data.first(end), encoding);
    data = data.subspan(end + terminator);
    return result;
}

// Every text of a list (version 2.4 separates them with terminators), joined with "/".
std::string takeTextList(Span data, std::uint8_t encoding)
{
    std::vector<std::string> texts;
    while (!data.empty())
        texts.push_back(takeText(data, encoding));
    while (!texts.empty() && texts.back().empty())
        texts.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i)
            joined += '/';
        joined += texts[i];
    }
    return joined;
}

std::string pictureTypeName(std::uint8_t type)
{
    return type < kPictureTypes.size() ? std::string(kPictureTypes[type]) : std::string(kPictureTypes[0]);
}

std::string mimeTypeOfImageFormat(std::string_view format)
{
    std::string lower(format);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "jpg")
        return "image/jpeg";
    if (lower == "-->") // the picture is a link, not an image
        return lower;
    return "image/" + lower;
}

std::optional<MetadataItem::Properties> decodeFrame(std::string_view id, Span data, int majorVersion)
{
    MetadataItem::Properties p;
    p.keySpace = std::string(AVMetadataKeySpaceID3);
    p.key = ns::Value(std::string(id));
    const bool v22 = majorVersion == 2;
    const bool userText = id == (v22 ? "TXX" : "TXXX");
    const bool userURL = id == (v22 ? "WXX" : "WXXX");
    const bool comment = id == (v22 ? "COM" : "COMM") || id == (v22 ? "ULT" : "USLT");
    const bool picture = id == (v22 ? "PIC" : "APIC");
    const bool textFrame = id[0] == 'T';
    const bool urlFrame = id[0] == 'W';

    if (textFrame || userURL || comment || picture) {
        if (data.empty() || data[0] > UTF8)
            return std::nullopt;
    }
    if (userText || userURL) {
        const std::uint8_t encoding = data[0];
        Span rest = data.subspan(1);
        const std::string description = takeText(rest, encoding);
        p.value = userText ? ns::Value(takeTextList(rest, encoding)) : ns::Value(takeText(rest, Latin1));
        p.extraAttributes[std::string(kMetadataExtraAttributeInfoKey)] = ns::Value(description);
        p.dataType = std::string(kMetadataBaseDataTypeUTF8);
    } else if (textFrame) {
        p.value = ns::Value(takeTextList(data.subspan(1), data[0]));
        p.dataType = std::string(kMetadataBaseDataTypeUTF8);
    } else if (urlFrame) {
        Span rest = data;
        p.value = ns::Value(takeText(rest, Latin1));
        p.dataType = std::string(kMetadataBaseDataTypeUTF8);
    } else if (comment) {
        if (data.size() < 4)
            return std::nullopt;
        const std::uint8_t encoding = data[0];
        const std::string language = text::fromLatin1(data.subspan(1, 3));
        Span rest = data.subspan(4);
        const std::string description = takeText(rest, encoding);
        p.value = ns::Value(takeTextList(rest, encoding));
        p.extraAttributes[std::string(kMetadataExtraAttributeInfoKey)] = ns::Value(description);
        const bool letters = std::all_of(language.begin(), language.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        if (language.size() == 3 && letters && language != "XXX")
            p.locale = language;
        p.dataType = std::string(kMetadataBaseDataTypeUTF8);
    } else if (picture) {
        const std::uint8_t encoding = data[0];
        Span rest = data.subspan(1);
        std::string mime;
        if (v22) {
            if (rest.size() < 3)
                return std::nullopt;
            mime = mimeTypeOfImageFormat(text::fromLatin1(rest.first(3)));
            rest = rest.subspan(3);
        } else {
            mime = takeText(rest, Latin1);
        }
        if (rest.empty())
            return std::nullopt;
        const std::uint8_t type = rest[0];
        rest = rest.subspan(1);
        const std::string description = takeText(rest, encoding);
        ns::Dictionary value;
        value[std::string(kID3PictureDataKey)] = ns::Value(ns::Bytes(rest.begin(), rest.end()));
        value[std::string(kID3PictureMIMETypeKey)] = ns::Value(mime);
        value[std::string(kID3PictureTypeKey)] = ns::Value(pictureTypeName(type));
        value[std::string(kID3PictureDescriptionKey)] = ns::Value(description);
        p.value = ns::Value(std::move(value));
        p.dataType = std::string(kMetadataBaseDataTypeDictionary);
    } else {
        p.value = ns::Value(ns::Bytes(data.begin(), data.end()));
        p.dataType = std::string(kMetadataBaseDataTypeRawData);
    }
    return p;
}

// Where a frame may start: the end, padding, or another frame identifier.
bool looksLikeFrameStart(Span body, std::size_t pos)
{
    return pos == body.size() || (pos < body.size() && body[pos] == 0) || isFrameID(body, pos, 4);
}

void parseFrames(Span body, int majorVersion, bool tagUnsynchronised, MetadataItems& items)
{
    const std::size_t idLength = majorVersion == 2 ? 3 : 4;
    const std::size_t headerLength = majorVersion == 2 ? 6 : 10;
    std::size_t pos = 0;
    while (pos + headerLength <= body.size()) {
        if (!isFrameID(body, pos, idLength))
            break; // padding, or damage: nothing readable follows
        const std::string id(reinterpret_cast<const char*>(&body[pos]), idLength);
        const Span sizeBytes = body.subspan(pos + idLength, majorVersion == 2 ? 3 : 4);
        std::size_t size = 0;
        if (majorVersion == 2) {
            size = bigEndian24(sizeBytes);
        } else if (majorVersion == 3) {
            size = bigEndian32(sizeBytes);
        } else {
            // Some writers put plain sizes into version 2.4 tags: take the reading that lands on
            // a frame boundary.
            const bool syncsafeBytes = std::none_of(sizeBytes.begin(), sizeBytes.end(), [](std::uint8_t b) { return b & 0x80; });
            const std::size_t plain = bigEndian32(sizeBytes);
            size = syncsafeBytes ? syncsafe(sizeBytes) : plain;
            if (syncsafeBytes && !looksLikeFrameStart(body, pos + headerLength + size)
                && looksLikeFrameStart(body, pos + headerLength + plain))
                size = plain;
        }
        const std::uint8_t formatFlags = majorVersion == 2 ? 0 : body[pos + 9];
        pos += headerLength;
        if (size > body.size() - pos)
            break;
        Span data = body.subspan(pos, size);
        pos += size;
        if (id == (majorVersion == 2 ? "PIC" : "APIC") && size > kLargestEmbeddedPicture) {
            ns::logf("ID3: a picture of {} bytes is left out: pictures over {} MB are not read", size, kLargestEmbeddedPicture >> 20);
            continue;
        }

        ns::Bytes resynchronised;
        if (majorVersion == 3) {
            if (formatFlags & 0xC0) // compressed or encrypted
                continue;
            if (formatFlags & 0x20) { // grouping identity
                if (data.empty())
                    continue;
                data = data.subspan(1);
            }
        } else if (majorVersion == 4) {
            if (formatFlags & 0x0C) // compressed or encrypted
                continue;
            if (formatFlags & 0x40) { // grouping identity
                if (data.empty())
                    continue;
                data = data.subspan(1);
            }
            if (formatFlags & 0x01) { // data length indicator
                if (data.size() < 4)
                    continue;
                data = data.subspan(4);
            }
            if ((formatFlags & 0x02) || tagUnsynchronised) {
                resynchronised = removeUnsynchronisation(data);
                data = resynchronised;
            }
        }
        if (auto properties = decodeFrame(id, data, majorVersion))
            items.push_back(MetadataItem::itemWithProperties(std::move(*properties)));
    }
}

// --- Writing ---

void appendSyncsafe(ns::Bytes& out, std::uint32_t value)
{
    out.push_back(std::uint8_t((value >> 21) & 0x7F));
    out.push_back(std::uint8_t((value >> 14) & 0x7F));
    out.push_back(std::uint8_t((value >> 7) & 0x7F));
    out.push_back(std::uint8_t(value & 0x7F));
}

void appendText(ns::Bytes& out, std::string_view text, bool terminate)
{
    out.insert(out.end(), text.begin(), text.end());
    if (terminate)
        out.push_back(0);
}

std::optional<std::string> frameIDOf(const MetadataItem& item)
{
    if (!item.keySpace())
        return std::nullopt;
    if (*item.keySpace() == AVMetadataKeySpaceID3) {
        const auto* key = item.key().asString();
        if (!key || key->size() != 4)
            return std::nullopt;
        const Span bytes(reinterpret_cast<const std::uint8_t*>(key->data()), key->size());
        if (!isFrameID(bytes, 0, 4))
            return std::nullopt;
        return *key;
    }
    if (*item.keySpace() == AVMetadataKeySpaceCommon || *item.keySpace() == AVMetadataKeySpaceiTunes) {
        if (auto common = item.commonKey()) {
            if (auto id = metadatakeys::id3FrameForCommonKey(*common))
                return std::string(*id);
        }
    }
    return std::nullopt;
}

std::string languageOf(const MetadataItem& item)
{
    if (const auto& locale = item.locale()) {
        const bool letters = std::all_of(locale->begin(), locale->end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        if (locale->size() == 3 && letters)
            return *locale;
    }
    return "und";
}

std::string infoOf(const MetadataItem& item)
{
    auto it = item.extraAttributes().find(std::string(kMetadataExtraAttributeInfoKey));
    if (it != item.extraAttributes().end()) {
        if (const auto* text = it->second.asString())
            return *text;
    }
    return {};
}

std::string sniffImageMIMEType(const ns::Bytes& data)
{
    if (data.size() >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return "image/png";
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return "image/jpeg";
    return "image/";
}

std::uint8_t pictureTypeNumber(const ns::Value& value)
{
    if (auto number = value.asInteger(); number && *number >= 0 && *number < std::int64_t(kPictureTypes.size()))
        return static_cast<std::uint8_t>(*number);
    if (const auto* name = value.asString()) {
        for (std::size_t i = 0; i < kPictureTypes.size(); ++i) {
            if (kPictureTypes[i] == *name)
                return static_cast<std::uint8_t>(i);
        }
    }
    return 3; // front cover
}

std::optional<ns::Bytes> pictureBody(const MetadataItem& item)
{
    const ns::Bytes* data = item.value().asBytes();
    std::string mime;
    std::string description;
    std::uint8_t type = 3;
    if (const auto* dictionary = item.value().asDictionary()) {
        data = item.value()[std::string(kID3PictureDataKey)].asBytes();
        if (const auto* text = item.value()[std::string(kID3PictureMIMETypeKey)].asString())
            mime = *text;
        if (const auto* text = item.value()[std::string(kID3PictureDescriptionKey)].asString())
            description = *text;
        if (dictionary->count(std::string(kID3PictureTypeKey)))
            type = pictureTypeNumber(item.value()[std::string(kID3PictureTypeKey)]);
    }
    if (!data)
        return std::nullopt;
    if (mime.empty())
        mime = sniffImageMIMEType(*data);
    ns::Bytes body { UTF8 };
    appendText(body, mime, true);
    body.push_back(type);
    appendText(body, description, true);
    body.insert(body.end(), data->begin(), data->end());
    return body;
}

std::optional<ns::Bytes> frameBody(std::string_view id, const MetadataItem& item)
{
    if (id == AVMetadataID3MetadataKeyAttachedPicture)
        return pictureBody(item);
    const auto text = item.stringValue();
    if (id == AVMetadataID3MetadataKeyUserText || id == AVMetadataID3MetadataKeyUserURL) {
        if (!text)
            return std::nullopt;
        ns::Bytes body { UTF8 };
        appendText(body, infoOf(item), true);
        appendText(body, *text, false);
        return body;
    }
    if (id == AVMetadataID3MetadataKeyComments || id == AVMetadataID3MetadataKeyUnsynchronizedLyric) {
        if (!text)
            return std::nullopt;
        ns::Bytes body { UTF8 };
        appendText(body, languageOf(item), false);
        appendText(body, infoOf(item), true);
        appendText(body, *text, false);
        return body;
    }
    if (id[0] == 'T') {
        if (!text)
            return std::nullopt;
        ns::Bytes body { UTF8 };
        appendText(body, *text, false);
        return body;
    }
    if (id[0] == 'W' && text) {
        ns::Bytes body;
        appendText(body, *text, false);
        return body;
    }
    if (auto bytes = item.dataValue())
        return bytes;
    return std::nullopt;
}

}

std::size_t id3v2TagLength(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderLength || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    if (bytes[3] < 2 || bytes[3] > 4 || bytes[4] == 0xFF)
        return 0;
    const Span sizeBytes = bytes.subspan(6, 4);
    if (std::any_of(sizeBytes.begin(), sizeBytes.end(), [](std::uint8_t b) { return b & 0x80; }))
        return 0;
    const bool footer = bytes[3] == 4 && (bytes[5] & 0x10);
    return kHeaderLength + syncsafe(sizeBytes) + (footer ? kHeaderLength : 0);
}

MetadataItems parseID3v2(std::span<const std::uint8_t> tag)
{
    MetadataItems items;
    if (!id3v2TagLength(tag))
        return items;
    const int majorVersion = tag[3];
    const std::uint8_t flags = tag[5];
    if (majorVersion == 2 && (flags & 0x40)) // compressed 2.2 tag: no scheme was ever defined
        return items;
    const std::size_t declared = syncsafe(tag.subspan(6, 4));
    Span body = tag.subspan(kHeaderLength, std::min(declared, tag.size() - kHeaderLength));

    const bool unsynchronised = flags & 0x80;
    ns::Bytes resynchronised;
    if (unsynchronised && majorVersion < 4) {
        resynchronised = removeUnsynchronisation(body);
        body = resynchronised;
    }
    if (majorVersion >= 3 && (flags & 0x40)) { // extended header
        if (body.size() < 4)
            return items;
        const std::size_t extended = majorVersion == 3 ? std::size_t(bigEndian32(body)) + 4 : syncsafe(body);
        if (extended > body.size())
            return items;
        body = body.subspan(extended);
    }
    parseFrames(body, majorVersion, unsynchronised && majorVersion == 4, items);
    return items;
}

ns::Bytes buildID3v2(const MetadataItems& items)
{
    ns::Bytes frames;
    for (const auto& item : items) {
        if (!item)
            continue;
        const auto id = frameIDOf(*item);
        if (!id)
            continue;
        const auto body = frameBody(*id, *item);
        if (!body || body->size() > kMaxSyncsafe)
            continue;
        appendText(frames, *id, false);
        appendSyncsafe(frames, static_cast<std::uint32_t>(body->size()));
        frames.push_back(0);
        frames.push_back(0);
        frames.insert(frames.end(), body->begin(), body->end());
    }
    if (frames.empty() || frames.size() > kMaxSyncsafe)
        return {};
    ns::Bytes tag { 'I', 'D', '3', 4, 0, 0 };
    appendSyncsafe(tag, static_cast<std::uint32_t>(frames.size()));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

}
