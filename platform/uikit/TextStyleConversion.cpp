/*
 * Maps the view layer's alignment and line-break values onto the drawing layer's, one case at a
 * time.
 */
#include "platform/uikit/TextStyleConversion.h"

namespace ui {

cg::TextAlignment graphicsAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignmentCenter:
        return cg::TextAlignment::Center;
    case TextAlignmentRight:
        return cg::TextAlignment::Right;
    case TextAlignmentLeft:
        // Left, and any value not named here, reaches the Left return below.
        break;
    }
    return cg::TextAlignment::Left;
}

cg::LineBreakMode graphicsLineBreakMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakByWordWrapping:
        return cg::LineBreakMode::WordWrap;
    case LineBreakByCharWrapping:
        return cg::LineBreakMode::CharWrap;
    case LineBreakByClipping:
        return cg::LineBreakMode::Clip;
    case LineBreakByTruncatingHead:
        return cg::LineBreakMode::TruncateHead;
    case LineBreakByTruncatingMiddle:
        return cg::LineBreakMode::TruncateMiddle;
    case LineBreakByTruncatingTail:
        // Tail truncation, and any value not named, reaches TruncateTail.
        break;
    }
    return cg::LineBreakMode::TruncateTail;
}

}
