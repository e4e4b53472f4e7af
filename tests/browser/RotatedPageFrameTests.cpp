#include "BrowserVC/RotatedPageFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(RotatedPageFrameTests, ThePageMovesByTheBarsShortfallInSinglePrecision)
{
    struct Case {
        cg::Rect page;
        double barHeight;
        cg::Rect expected;
    };
    const Case cases[] = {
        // Portrait to landscape: the bar drops to 32, the page starts 12 lower and gives up 12.
        { { 0, 0, 320, 504 }, 32, { 0, 12, 320, 492 } },
        // Back to portrait: at a full bar the page starts at 0 and takes back the y it had.
        { { 0, 12, 568, 256 }, 44, { 0, 0, 568, 268 } },
        { { 0, 0, 320, 504 }, 44, { 0, 0, 320, 504 } },
        // x and width stay as they are; a height of no exact single-precision value keeps its rounding.
        { { 7.25, 0, 300.1, 100.1 }, 32, { 7.25, 12, 300.1, 88.09999847412109375 } },
        { { 0, 0.1, 320, 100 }, 44, { 0, 0, 320, 100.09999847412109375 } },
    };
    for (const auto& c : cases) {
        const cg::Rect frame = RotatedPageFrame::pageFrame(c.page, c.barHeight);
        EXPECT_EQ(frame.origin.x, c.expected.origin.x);
        EXPECT_EQ(frame.origin.y, c.expected.origin.y);
        EXPECT_EQ(frame.size.width, c.expected.size.width);
        EXPECT_EQ(frame.size.height, c.expected.size.height)
            << "from height " << c.page.size.height << ", bar " << c.barHeight;
    }
}

}
