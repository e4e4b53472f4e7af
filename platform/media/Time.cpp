/*
 * Implements rational-time arithmetic. kindOf sorts each Time into a kind that decides how
 * seconds, compare, description and combine treat it. Numeric work runs in 128-bit integers, so
 * products of 64-bit values and 32-bit timescales cannot overflow, and fromWide then turns results
 * outside int64 into the infinity of their sign. divideRounded is the single place where rounding
 * happens, shared by convertScale and by sums over mixed timescales; its inexact flag becomes
 * HasBeenRounded.
 */
#include "platform/media/Time.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace av {

namespace {

using Wide = __int128;

constexpr std::int64_t kMaxValue = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinValue = std::numeric_limits<std::int64_t>::min();

// Kinds in the order compare() sorts them.
enum class Kind { NegativeInfinity,
    Numeric,
    Indefinite,
    PositiveInfinity,
    Invalid };

Kind kindOf(const Time& t)
{
    // Order matters: an invalid time is Invalid whatever its other bits, and the infinity bits are
    // checked before Indefinite.
    if (!t.isValid())
        return Kind::Invalid;
    if (t.flags & Time::PositiveInfinity)
        return Kind::PositiveInfinity;
    if (t.flags & Time::NegativeInfinity)
        return Kind::NegativeInfinity;
    if (t.flags & Time::Indefinite)
        return Kind::Indefinite;
    return Kind::Numeric;
}

// numerator / denominator rounded to an integer; `inexact` tells whether any rounding happened.
// `shrinking` marks a change to a coarser timescale (for the QuickTime rule).
Wide divideRounded(Wide numerator, Wide denominator, TimeRoundingMethod method, bool shrinking, bool& inexact)
{
    // A positive denominator leaves the signs of quotient and remainder to the numerator, since
    // integer division truncates toward zero.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Wide quotient = numerator / denominator;
    Wide remainder = numerator % denominator;
    inexact = remainder != 0;
    if (!inexact)
        return quotient;
    // One step further from zero: -7/2 has quotient -3, remainder -1, and -4 away from zero.
    const Wide awayFromZero = numerator < 0 ? quotient - 1 : quotient + 1;
    // Twice the remainder set against the denominator finds the halfway point without fractions:
    // 5/2 gives 2 ≥ 2, so it rounds to 3.
    const Wide magnitude2 = (remainder < 0 ? -remainder : remainder) * 2;
    switch (method) {
    case TimeRoundingMethod::RoundHalfAwayFromZero:
        return magnitude2 >= denominator ? awayFromZero : quotient;
    case TimeRoundingMethod::RoundTowardZero:
        return quotient;
    case TimeRoundingMethod::RoundAwayFromZero:
        return awayFromZero;
    case TimeRoundingMethod::QuickTime:
        if (shrinking) {
            // Never round a negative time up to zero.
            return (quotient == 0 && numerator < 0) ? Wide(-1) : quotient;
        }
        return magnitude2 >= denominator ? awayFromZero : quotient;
    case TimeRoundingMethod::RoundTowardNegativeInfinity:
        // Floor, reached only when inexact: -7/2 goes from -3 to -4.
        return numerator < 0 ? quotient - 1 : quotient;
    case TimeRoundingMethod::RoundTowardPositiveInfinity:
        // Ceiling, the mirror case: 7/2 goes from 3 to 4, and -7/2 stays at -3.
        return numerator < 0 ? quotient : quotient + 1;
    }
    return quotient;
}

Time fromWide(Wide value, std::int32_t timescale, bool rounded)
{
    if (value > kMaxValue)
        return Time::positiveInfinity();
    if (value < kMinValue)
        return Time::negativeInfinity();
    Time t = Time::make(static_cast<std::int64_t>(value), timescale);
    if (rounded)
        t.flags |= Time::HasBeenRounded;
    return t;
}

// a + sign * b.
Time combine(const Time& a, const Time& b, int sign)
{
    const Kind ka = kindOf(a);
    Kind kb = kindOf(b);
    if (ka == Kind::Invalid || kb == Kind::Invalid)
        return Time::invalid();
    if (ka == Kind::Indefinite || kb == Kind::Indefinite)
        return Time::indefinite();
    // Subtracting an infinity flips its sign, so the rest treats the operation as addition.
    if (sign < 0 && kb == Kind::PositiveInfinity)
        kb = Kind::NegativeInfinity;
    else if (sign < 0 && kb == Kind::NegativeInfinity)
        kb = Kind::PositiveInfinity;
    const bool positive = ka == Kind::PositiveInfinity || kb == Kind::PositiveInfinity;
    const bool negative = ka == Kind::NegativeInfinity || kb == Kind::NegativeInfinity;
    // +infinity plus -infinity has no value.
    if (positive && negative)
        return Time::invalid();
    if (positive)
        return Time::positiveInfinity();
    if (negative)
        return Time::negativeInfinity();

    // Rounding in either operand carries over to the result.
    const bool wasRounded = ((a.flags | b.flags) & Time::HasBeenRounded) != 0;
    if (a.timescale == b.timescale)
        return fromWide(Wide(a.value) + sign * Wide(b.value), a.timescale, wasRounded);

    // 1/2 + 1/3: lcm 6, numerator 1×3 + 1×2 = 5, denominator 6, value 5×6/6 = 5, giving 5/6
    // exactly.
    const std::int64_t lcm = std::lcm(std::int64_t(a.timescale), std::int64_t(b.timescale));
    // The lcm of two large coprime timescales can pass int32; the cap can then make the result
    // inexact.
    const auto timescale = static_cast<std::int32_t>(std::min<std::int64_t>(lcm, Time::kMaxTimescale));
    // Exact sum over a.timescale * b.timescale, then onto the result's timescale.
    const Wide numerator = Wide(a.value) * b.timescale + sign * Wide(b.value) * a.timescale;
    const Wide denominator = Wide(a.timescale) * b.timescale;
    bool inexact = false;
    const Wide value = divideRounded(numerator * timescale, denominator, TimeRoundingMethod::Default, false, inexact);
    return fromWide(value, timescale, wasRounded || inexact);
}

std::string numericText(const Time& t)
{
    return fmt::format("{}/{} = {:.3f}{}", t.value, t.timescale, t.seconds(), t.hasBeenRounded() ? ", rounded" : "");
}

}

Time Time::make(std::int64_t value, std::int32_t timescale)
{
    // A zero or negative timescale gives invalid.
    if (timescale <= 0)
        return invalid();
    return Time { value, timescale, Valid };
}

Time Time::makeWithSeconds(double seconds, std::int32_t preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return invalid();
    if (std::isinf(seconds))
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    // 2^63 as a double: values at or beyond it do not fit.
    constexpr double limit = 9223372036854775808.0;
    std::int32_t timescale = preferredTimescale;
    double scaled = seconds * timescale;
    // Halves the timescale until the rounded value fits in int64; timescale 1 is the floor.
    while (std::fabs(std::round(scaled)) >= limit && timescale > 1) {
        timescale /= 2;
        scaled = seconds * timescale;
    }
    const double rounded = std::round(scaled);
    // Too big even at timescale 1: the infinity of its sign.
    if (std::fabs(rounded) >= limit)
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    Time t = make(static_cast<std::int64_t>(rounded), timescale);
    // 0.5 s at timescale 3 is 1.5, rounded to 2 and flagged.
    if (rounded != scaled)
        t.flags |= HasBeenRounded;
    return t;
}

double Time::seconds() const
{
    switch (kindOf(*this)) {
    case Kind::Numeric:
        return static_cast<double>(value) / timescale;
    case Kind::PositiveInfinity:
        return std::numeric_limits<double>::infinity();
    case Kind::NegativeInfinity:
        return -std::numeric_limits<double>::infinity();
    case Kind::Indefinite:
    case Kind::Invalid:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

Time Time::convertScale(std::int32_t newTimescale, TimeRoundingMethod method) const
{
    // Non-numeric times come back unchanged, before the timescale is checked.
    if (!isNumeric())
        return *this;
    if (newTimescale <= 0)
        return invalid();
    if (newTimescale == timescale)
        return *this;
    bool inexact = false;
    // 441/44100 onto 600: 441 × 600 / 44100 = 6 exactly, so nothing is flagged.
    const Wide converted = divideRounded(Wide(value) * newTimescale, timescale, method, newTimescale < timescale, inexact);
    return fromWide(converted, newTimescale, inexact || (flags & HasBeenRounded));
}

int Time::compare(const Time& a, const Time& b)
{
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    // Different kinds order by their place in Kind.
    if (ka != kb)
        return ka < kb ? -1 : 1;
    // Equal non-numeric kinds compare equal, so two invalid times are ==.
    if (ka != Kind::Numeric)
        return 0;
    // Cross-multiplying compares without division: 1/2 and 2/4 give 4 and 4, equal. Numeric
    // timescales are positive, so signs hold.
    const Wide left = Wide(a.value) * b.timescale;
    const Wide right = Wide(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

Time Time::add(const Time& a, const Time& b) { return combine(a, b, 1); }

Time Time::subtract(const Time& a, const Time& b) { return combine(a, b, -1); }

std::string Time::description() const
{
    switch (kindOf(*this)) {
    case Kind::Numeric:
        return "{" + numericText(*this) + "}";
    case Kind::PositiveInfinity:
        return "{+INFINITY}";
    case Kind::NegativeInfinity:
        return "{-INFINITY}";
    case Kind::Indefinite:
        return "{INDEFINITE}";
    case Kind::Invalid:
        break;
    }
    return "{INVALID}";
}

bool TimeRange::isValid() const
{
    return start.isValid() && duration.isValid() && !start.isPositiveInfinity() && !start.isNegativeInfinity()
        && !duration.isNegativeInfinity() && !(duration.isNumeric() && duration.value < 0);
}

// Compared by value, so a duration of 0/600 also makes an empty range.
bool TimeRange::isEmpty() const { return isValid() && duration == Time::zero(); }

bool TimeRange::containsTime(const Time& time) const
{
    // Half-open: the start is inside and the end is not; with an infinite duration, the end is
    // +infinity.
    return isValid() && time.isValid() && Time::compare(time, start) >= 0 && Time::compare(time, end()) < 0;
}

std::string TimeRange::description() const
{
    return fmt::format("{{{}, {}}}", start.description(), duration.description());
}

}
