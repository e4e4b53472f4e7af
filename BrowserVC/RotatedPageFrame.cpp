#include "BrowserVC/RotatedPageFrame.h"

namespace RotatedPageFrame {

cg::Rect pageFrame(const cg::Rect& currentPageFrame, double navigationBarHeight)
{
    const float height = static_cast<float>(currentPageFrame.size.height);
    const float offset = static_cast<float>(kHeaderHeight - navigationBarHeight);
    // The sum with the page's y is formed in double precision and only then rounded.
    const float newHeight = offset == 0.0f
        ? static_cast<float>(static_cast<double>(height) + currentPageFrame.origin.y)
        : height - offset;
    return { currentPageFrame.origin.x, offset, currentPageFrame.size.width, newHeight };
}

}
