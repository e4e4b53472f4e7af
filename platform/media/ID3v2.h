#pragma once

// Reading and writing ID3v2 tags: the tag at the start of an MP3 file, and the tag inside an
// MPEG-4 file's ID32 box.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/foundation/Value.h"
#include "platform/media/MetadataItem.h"

namespace av {

// The length of the ID3v2 tag at the start of `bytes` (header, frames, padding, footer), read
// from its 10-byte header; 0 when the bytes don't start with a well-formed tag header.
std::size_t id3v2TagLength(std::span<const std::uint8_t> bytes);

// The frames of an ID3v2 tag (versions 2.2, 2.3 and 2.4, with unsynchronisation, extended
// headers and the four text encodings), in order, as items of the ID3 key space keyed by their
// frame identifier. Text frames give UTF-8 text (a list of texts joined with "/"); a comment,
// lyric or user text gives its text with its description as the extra attribute "info";
// a picture gives a dictionary ("data", "MIMEType", "picturetype", "description"); any other
// frame its bytes. Compressed or encrypted frames are left out; a tag cut short gives the frames
// that are whole.
MetadataItems parseID3v2(std::span<const std::uint8_t> tag);

// An ID3v2.4 tag holding the items that have an ID3 frame: items of the ID3 key space keyed by
// a frame identifier, and items of the common and iTunes key spaces by their common key
// (title -> TIT2, artwork -> APIC, ...). Texts are written as UTF-8. A picture takes either
// a dictionary as parseID3v2 gives it or the image's bytes. Empty when no item has a frame.
ns::Bytes buildID3v2(const MetadataItems& items);

}
