#pragma once

// Walking the boxes of an MPEG-4 (ISO base media) file, and appending an ID3 tag to one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace av::mp4 {

struct Box {
    std::string type; // four characters
    std::uint64_t offset = 0; // of the header, from the start of the walked range
    std::uint64_t headerSize = 0; // 8, or 16 with a 64-bit size; 16 more for a 'uuid' box
    std::uint64_t size = 0; // header and payload
    bool extendsToEnd = false; // the header's size was 0: the box runs to the end of its range

    std::uint64_t payloadOffset() const { return offset + headerSize; }
    std::uint64_t payloadSize() const { return size - headerSize; }
};

struct BoxList {
    std::vector<Box> boxes;
    bool complete = false; // the boxes cover the range exactly, with no damage at its end
};

// The boxes laid end to end in `bytes` (a box's payload, or a file read whole). The walk stops
// at the first box that does not fit.
BoxList parseBoxes(std::span<const std::uint8_t> bytes);

// The top-level boxes of a host file, read header by header (payloads are not read). None when
// the file can't be read.
std::optional<BoxList> readTopLevelBoxes(const std::filesystem::path& hostFile);

// The payload of box `box` within `bytes` (as parseBoxes found it there).
std::span<const std::uint8_t> payloadOf(std::span<const std::uint8_t> bytes, const Box& box);

// The children of a 'meta' box, given its payload: past the version and flags of an ISO meta
// box, or at once for QuickTime's meta box, which has none.
std::span<const std::uint8_t> metaChildren(std::span<const std::uint8_t> metaPayload);

// The handler type of an 'hdlr' box ("mdir", "ID32", "soun"...), given its payload.
std::optional<std::string> handlerType(std::span<const std::uint8_t> hdlrPayload);

struct ID32Content {
    std::string language; // ISO 639-2/T, e.g. "und"
    std::span<const std::uint8_t> tag;
};
// The language and ID3v2 tag of an 'ID32' box, given its payload.
std::optional<ID32Content> parseID32Box(std::span<const std::uint8_t> payload);

// Appends a top-level 'meta' box with an 'ID32' handler and an 'ID32' box holding the tag to
// an MPEG-4 file. Nothing else moves, so no offset in the file changes. The language is a
// three-letter ISO 639-2/T code ("und" when it is not one). False, with the file left as it
// was, when the file is missing, isn't an MPEG-4 file, is damaged at its end, or the tag is empty.
bool appendID32Box(const std::filesystem::path& hostFile, const ns::Bytes& id3Tag, std::string_view language = "und");

}
