#pragma once

#include "platform/graphics/TextLayout.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// The text settings of labels and fields in the drawing layer's terms.
cg::TextAlignment graphicsAlignment(TextAlignment alignment);
cg::LineBreakMode graphicsLineBreakMode(LineBreakMode mode);

}
