#pragma once

#include "platform/graphics/Rect.h"

// Where the browser's page goes after a rotation: it starts below the navigation bar's shortfall
// from the header's 44 points (a landscape bar of 32 leaves 12), and its height changes by that
// shortfall; back at a full bar the page starts at 0 and takes back the height it had given up.
// The height and the shortfall are worked out in single precision, from the page's frame as it is.
namespace RotatedPageFrame {

inline constexpr double kHeaderHeight = 44;

cg::Rect pageFrame(const cg::Rect& currentPageFrame, double navigationBarHeight);

}
