#pragma once

#include <cstdint>
#include <span>

#include "platform/media/MetadataItem.h"

namespace av::mp4 {

// The metadata of an MPEG-4 file held whole in `file`, in file order: the iTunes items of each
// 'ilst' (key space itsk, keys as four-character codes, one item per value: a picture's value
// is its bytes) and the ID3 items of each 'ID32' box in a meta box with an ID32 handler (at the
// top level, in the movie box, or in its user data).
MetadataItems readMetadata(std::span<const std::uint8_t> file);

}
