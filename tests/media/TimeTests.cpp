/*
 * Specifies av::Time and av::TimeRange: special values and their seconds, building from seconds,
 * rescaling under each rounding method, and one total order across every kind of time. It also
 * covers addition and subtraction with overflow and timescale limits, text descriptions and range
 * membership. Most tests walk a table of cases and label failures through fmt, which formats Time
 * values directly.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/media/Time.h"

using av::Time;
using av::TimeRange;
using av::TimeRoundingMethod;

TEST(Time, SpecialTimesHaveTheirSecondsAndFlags)
{
    EXPECT_EQ(Time::zero().seconds(), 0.0);
    EXPECT_TRUE(std::isnan(Time::invalid().seconds()));
    // The indefinite time has value and timescale both zero yet is valid, while make with a zero
    // or negative timescale is invalid, so the indefinite kind is told apart by more than those
    // two numbers.
    const Time indefinite = Time::indefinite();
    EXPECT_EQ(indefinite.value, 0);
    EXPECT_EQ(indefinite.timescale, 0);
    EXPECT_TRUE(indefinite.isValid());
    EXPECT_TRUE(indefinite.isIndefinite());
    EXPECT_FALSE(indefinite.isNumeric());
    EXPECT_TRUE(std::isnan(indefinite.seconds()));
    EXPECT_EQ(Time::positiveInfinity().seconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Time::negativeInfinity().seconds(), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(Time::make(5, 0).isValid());
    EXPECT_FALSE(Time::make(5, -3).isValid());
    // 441 ticks at 44100 per second is 0.01 s.
    EXPECT_DOUBLE_EQ(Time::make(441, 44100).seconds(), 0.01);
}

TEST(Time, MakeWithSecondsRoundsToTheNearestTick)
{
    struct Case {
        double seconds;
        std::int32_t timescale;
        std::int64_t value;
        std::int32_t expectedTimescale;
        bool rounded;
    };
    // Each row is seconds times timescale rounded to a tick: 0.1234 * 600 = 74.04 gives 74 and is
    // flagged rounded, while -2.25 * 4 = -9 is exact. In the last row, 1e10 s at 1e9 would be 1e19
    // ticks, above the int64 maximum of about 9.22e18, and halving the timescale gives 5e18.
    const Case cases[] = {
        { 1.5, 600, 900, 600, false },
        { 0.1234, 600, 74, 600, true },
        { -2.25, 4, -9, 4, false },
        { 0.0013, 1000, 1, 1000, true },
        { 0.0015, 1000, 2, 1000, true }, // half away from zero
        { -0.0025, 1000, -3, 1000, true },
        // Too many ticks for 64 bits at this timescale: the timescale gives way.
        { 1e10, 1000000000, 5000000000000000000, 500000000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} s at {}", c.seconds, c.timescale));
        const Time t = Time::makeWithSeconds(c.seconds, c.timescale);
        EXPECT_TRUE(t.isNumeric());
        EXPECT_EQ(t.value, c.value);
        EXPECT_EQ(t.timescale, c.expectedTimescale);
        EXPECT_EQ(t.hasBeenRounded(), c.rounded);
    }
    // NaN gives an invalid time, infinities give their signed infinity, and 1e300, too large for
    // any tick count, becomes positive infinity.
    EXPECT_FALSE(Time::makeWithSeconds(std::nan(""), 600).isValid());
    EXPECT_TRUE(Time::makeWithSeconds(INFINITY, 600).isPositiveInfinity());
    EXPECT_TRUE(Time::makeWithSeconds(-INFINITY, 600).isNegativeInfinity());
    EXPECT_TRUE(Time::makeWithSeconds(1e300, 600).isPositiveInfinity());
}

TEST(Time, ConvertScaleRoundsAsAsked)
{
    struct Case {
        Time time;
        std::int32_t timescale;
        TimeRoundingMethod method;
        std::int64_t value;
    };
    using M = TimeRoundingMethod;
    const Time a = Time::make(25, 10); // 2.5
    const Time b = Time::make(-25, 10); // -2.5
    const Time c = Time::make(-1, 1000); // -0.001
    // a is 2.5 s and b is -2.5 s, so converting them to timescale 1 shows how each method settles
    // a tie.
    const Case cases[] = {
        { a, 1, M::RoundHalfAwayFromZero, 3 },
        { b, 1, M::RoundHalfAwayFromZero, -3 },
        { a, 1, M::RoundTowardZero, 2 },
        { b, 1, M::RoundTowardZero, -2 },
        { a, 1, M::RoundAwayFromZero, 3 },
        { b, 1, M::RoundTowardNegativeInfinity, -3 },
        { b, 1, M::RoundTowardPositiveInfinity, -2 },
        { a, 1, M::RoundTowardNegativeInfinity, 2 },
        { a, 1, M::QuickTime, 2 }, // coarser: toward zero
        { c, 10, M::QuickTime, -1 }, // never rounds a negative time to zero
        { Time::make(1, 3), 10, M::QuickTime, 3 }, // finer: half away from zero
        { a, 100, M::Default, 250 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} to {} method {}", c.time, c.timescale, int(c.method)));
        const Time t = c.time.convertScale(c.timescale, c.method);
        EXPECT_EQ(t.timescale, c.timescale);
        EXPECT_EQ(t.value, c.value);
    }
    // Rounding 2.5 to a whole tick sets the rounded flag; 250/100 is exact and does not.
    EXPECT_TRUE(a.convertScale(1).hasBeenRounded());
    EXPECT_FALSE(a.convertScale(100).hasBeenRounded());
    EXPECT_TRUE(Time::indefinite().convertScale(600).isIndefinite());
    // A target timescale of zero yields an invalid time.
    EXPECT_FALSE(a.convertScale(0).isValid());
}

TEST(Time, CompareGivesAStrictOrderOverEveryKind)
{
    // Listed from least to greatest: negative infinity, numeric times, indefinite, positive
    // infinity, then invalid last; 1/3 sorts before 1/2 by value, not by timescale.
    const Time ordered[] = {
        Time::negativeInfinity(),
        Time::make(-1, 1),
        Time::make(1, 3),
        Time::make(1, 2),
        Time::indefinite(),
        Time::positiveInfinity(),
        Time::invalid(),
    };
    // All 49 ordered pairs are checked, including each element against itself.
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            SCOPED_TRACE(fmt::format("{} vs {}", ordered[i], ordered[j]));
            EXPECT_EQ(Time::compare(ordered[i], ordered[j]), i < j ? -1 : (i > j ? 1 : 0));
        }
    }
    // Equality compares the times, not their fields: 1/2 equals 22050/44100.
    EXPECT_EQ(Time::make(1, 2), Time::make(22050, 44100));
    // Products that overflow 64 bits still compare correctly.
    EXPECT_LT(Time::make(std::numeric_limits<std::int64_t>::max() - 1, 0x7fffffff),
        Time::make(std::numeric_limits<std::int64_t>::max(), 0x7fffffff));
}

TEST(Time, AddAndSubtract)
{
    struct Case {
        Time a;
        Time b;
        Time sum;
        Time difference;
    };
    const Time inf = Time::positiveInfinity();
    const Time ninf = Time::negativeInfinity();
    // Numeric results use the least common timescale: 1/44100 + 1/48000 is 160 + 147 = 307 over
    // 7056000, and the difference is 13. Indefinite and invalid absorb a numeric operand, and
    // infinity minus negative infinity is infinity. Opposite infinities added, or infinity minus
    // itself, are invalid. max + 1 overflows to positive infinity.
    const Case cases[] = {
        { Time::make(1, 2), Time::make(1, 3), Time::make(5, 6), Time::make(1, 6) },
        { Time::make(3, 600), Time::make(4, 600), Time::make(7, 600), Time::make(-1, 600) },
        { Time::make(1, 44100), Time::make(1, 48000), Time::make(307, 7056000), Time::make(13, 7056000) },
        { Time::make(1, 2), Time::indefinite(), Time::indefinite(), Time::indefinite() },
        { Time::make(1, 2), Time::invalid(), Time::invalid(), Time::invalid() },
        { inf, Time::make(1, 2), inf, inf },
        { inf, ninf, Time::invalid(), inf },
        { inf, inf, inf, Time::invalid() },
        { Time::make(std::numeric_limits<std::int64_t>::max(), 1), Time::make(1, 1), inf,
            Time::make(std::numeric_limits<std::int64_t>::max() - 1, 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} and {}", c.a, c.b));
        const Time sum = c.a + c.b;
        const Time difference = c.a - c.b;
        EXPECT_EQ(sum, c.sum) << sum.description();
        EXPECT_EQ(difference, c.difference) << difference.description();
        // Timescales are compared only for numeric results; non-numeric results are checked by
        // equality alone.
        if (c.sum.isNumeric()) {
            EXPECT_EQ(sum.timescale, c.sum.timescale);
        }
    }
    // Coprime large timescales: the result is capped and flagged as rounded.
    const Time capped = Time::make(1, 0x7fffffff) + Time::make(1, 0x7ffffffe);
    EXPECT_EQ(capped.timescale, Time::kMaxTimescale);
    EXPECT_TRUE(capped.hasBeenRounded());
    // Each term is about 1/0x7fffffff s, so the capped sum lies close to twice that.
    EXPECT_NEAR(capped.seconds(), 2.0 / 0x7fffffff, 1e-18);
}

TEST(Time, Descriptions)
{
    // A numeric time prints as value/timescale with its seconds to three decimals; a range prints
    // its start and duration.
    EXPECT_EQ(fmt::format("{}", Time::make(441, 44100)), "{441/44100 = 0.010}");
    EXPECT_EQ(fmt::format("{}", Time::invalid()), "{INVALID}");
    EXPECT_EQ(fmt::format("{}", Time::indefinite()), "{INDEFINITE}");
    EXPECT_EQ(fmt::format("{}", Time::positiveInfinity()), "{+INFINITY}");
    EXPECT_EQ(fmt::format("{}", TimeRange::make(Time::zero(), Time::make(3, 2))), "{{0/1 = 0.000}, {3/2 = 1.500}}");
}

TEST(TimeRange, EndContainsAndValidity)
{
    // From 1 s to 3.5 s gives a duration of 5/2, and end() adds it back to the start.
    const TimeRange range = TimeRange::fromTimeToTime(Time::make(1, 1), Time::make(7, 2));
    EXPECT_EQ(range.start, Time::make(1, 1));
    EXPECT_EQ(range.duration, Time::make(5, 2));
    EXPECT_EQ(range.end(), Time::make(7, 2));
    EXPECT_TRUE(range.isValid());
    EXPECT_FALSE(range.isEmpty());

    struct Case {
        Time time;
        bool inside;
    };
    // The range is half open: the start 1 s is inside, the end 3.5 s is not, and infinity and
    // invalid times are not inside.
    const Case cases[] = {
        { Time::make(999, 1000), false },
        { Time::make(1, 1), true },
        { Time::make(3, 1), true },
        { Time::make(7, 2), false },
        { Time::positiveInfinity(), false },
        { Time::invalid(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.description());
        EXPECT_EQ(range.containsTime(c.time), c.inside);
    }

    // A range ending before it starts, the invalid range and one starting at infinity are all
    // invalid; the zero range is empty, and an infinite duration contains a time of 1000000 s.
    EXPECT_FALSE(TimeRange::fromTimeToTime(Time::make(2, 1), Time::make(1, 1)).isValid());
    EXPECT_FALSE(TimeRange::invalid().isValid());
    EXPECT_FALSE(TimeRange::make(Time::positiveInfinity(), Time::zero()).isValid());
    EXPECT_TRUE(TimeRange::zero().isEmpty());
    EXPECT_TRUE(TimeRange::make(Time::zero(), Time::positiveInfinity()).containsTime(Time::make(1000000, 1)));
}
