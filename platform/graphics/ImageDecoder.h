#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"

namespace cg {

// Turns the bytes of a still picture (PNG, JPEG, GIF, BMP, TIFF, WebP: whatever FFmpeg's
// image demuxers recognise) into an image, through libavformat's probe, libavcodec and
// libswscale. It serves named images, images made from data, and the artwork pictures embedded
// in audio files. Bytes that are not a picture (audio, text, a truncated file) give none.
// Thread-safe: every call works on its own FFmpeg objects.
class ImageDecoder {
public:
    static ImagePtr decode(const ns::Bytes& data, double scale = 1.0);

    // The largest width or height accepted, in pixels.
    static constexpr int kMaxDimension = 16384;
};

}
