#pragma once

#include "platform/graphics/Font.h"

namespace cg {

enum class LineBreakMode {
    WordWrap, // wrap at word boundaries (a word longer than a line breaks between characters)
    CharWrap, // wrap at character boundaries
    Clip, // wrap by words when several lines are allowed; cut what runs past the edge
    TruncateHead, // "...end of the line"
    TruncateTail, // "start of the li..."
    TruncateMiddle, // "start...line"
};

enum class TextAlignment {
    Left,
    Center,
    Right,
};

// How a text is set.
struct TextStyle {
    Font font = Font::systemFontOfSize(17);
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
    int numberOfLines = 0; // 0: as many as the height allows
};

}
