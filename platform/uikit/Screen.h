#pragma once

#include "platform/graphics/Rect.h"

namespace ui {

// The phone's screen: 320 x 568 points at two pixels per point, portrait.
class Screen {
public:
    static Screen& mainScreen();

    cg::Rect bounds() const { return { 0, 0, 320, 568 }; }
    double scale() const { return 2.0; }
    // The bounds below the status bar.
    cg::Rect applicationFrame() const { return { 0, 20, 320, 548 }; }

private:
    Screen() = default;
};

}
