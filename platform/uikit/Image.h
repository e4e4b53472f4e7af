#pragma once

#include "platform/graphics/Image.h"

namespace ui {

// The interface layer's images are the graphics layer's: RGBA pixels with a scale and, for
// resizable images, cap insets. Shared and immutable.
using Image = cg::Image;
using ImagePtr = cg::ImagePtr;

}
