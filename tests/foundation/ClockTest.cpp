/*
 * These tests cover the two modes of ns::Clock. In manual mode, now returns a set value that moves
 * only through advance or advanceTo and never goes backward. In real mode, now is monotonic and
 * does not read the manual value.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "support/MainLoopFixture.h"

namespace {

using ClockTest = MainLoopFixture;

TEST_F(ClockTest, ManualClockMovesOnlyWhenAdvanced)
{
    // Two reads in a row give the same 5.0, so time does not pass by itself in manual mode.
    ns::Clock::useManual(5.0);
    EXPECT_TRUE(ns::Clock::isManual());
    EXPECT_EQ(ns::Clock::now(), 5.0);
    EXPECT_EQ(ns::Clock::now(), 5.0);
    ns::Clock::advance(0.25);
    EXPECT_EQ(ns::Clock::now(), 5.25);
    ns::Clock::advanceTo(7.0);
    EXPECT_EQ(ns::Clock::now(), 7.0);
    ns::Clock::advanceTo(6.0); // never backwards
    EXPECT_EQ(ns::Clock::now(), 7.0);
}

TEST_F(ClockTest, RealClockIsMonotonicAndSeparateFromTheManualValue)
{
    // The manual value is set to 1.0e9 first, so the test can show that real mode ignores it: the
    // real reading is expected below that value.
    ns::Clock::useManual(1.0e9);
    ns::Clock::useReal();
    EXPECT_FALSE(ns::Clock::isManual());
    double first = ns::Clock::now();
    double second = ns::Clock::now();
    EXPECT_LT(first, 1.0e9);
    EXPECT_LE(first, second);
    // realNow is read after second, so it must be at least as large.
    EXPECT_LE(second, ns::Clock::realNow());
}

}
