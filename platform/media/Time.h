#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace av {

// How convertScale rounds a value that does not land exactly on the new timescale.
enum class TimeRoundingMethod {
    RoundHalfAwayFromZero = 1,
    RoundTowardZero = 2,
    RoundAwayFromZero = 3,
    QuickTime = 4,
    RoundTowardNegativeInfinity = 5,
    RoundTowardPositiveInfinity = 6,
    Default = RoundHalfAwayFromZero,
};

// A rational time: value / timescale seconds, with flags for the times that are not numbers
// (invalid, the infinities, indefinite). A value type.
struct Time {
    enum Flags : std::uint32_t {
        Valid = 1u << 0,
        HasBeenRounded = 1u << 1,
        PositiveInfinity = 1u << 2,
        NegativeInfinity = 1u << 3,
        Indefinite = 1u << 4,
        ImpliedValueFlagsMask = PositiveInfinity | NegativeInfinity | Indefinite,
    };

    static constexpr std::int32_t kMaxTimescale = 0x7fffffff;

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;

    // value / timescale; invalid for a timescale that is not positive.
    static Time make(std::int64_t value, std::int32_t timescale);
    // The nearest time on `preferredTimescale` (lowered when the value would not fit); NaN gives
    // invalid, the infinities give the infinite times.
    static Time makeWithSeconds(double seconds, std::int32_t preferredTimescale);

    static constexpr Time zero() { return Time { 0, 1, Valid }; }
    static constexpr Time invalid() { return Time {}; }
    // The duration of something not known yet: value 0, timescale 0.
    static constexpr Time indefinite() { return Time { 0, 0, Valid | Indefinite }; }
    static constexpr Time positiveInfinity() { return Time { 0, 0, Valid | PositiveInfinity }; }
    static constexpr Time negativeInfinity() { return Time { 0, 0, Valid | NegativeInfinity }; }

    bool isValid() const { return flags & Valid; }
    bool isIndefinite() const { return isValid() && (flags & Indefinite); }
    bool isPositiveInfinity() const { return isValid() && (flags & PositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (flags & NegativeInfinity); }
    // Valid and neither infinite nor indefinite.
    bool isNumeric() const { return isValid() && !(flags & ImpliedValueFlagsMask); }
    bool hasBeenRounded() const { return isNumeric() && (flags & HasBeenRounded); }

    // Seconds as a double: NaN for invalid and indefinite times, +/-infinity for the infinities.
    double seconds() const;

    // The same time on another timescale, rounded as asked (flagged HasBeenRounded when inexact).
    Time convertScale(std::int32_t newTimescale, TimeRoundingMethod method = TimeRoundingMethod::Default) const;

    // A strict order for sorting: -infinity < numbers < indefinite < +infinity < invalid.
    static int compare(const Time& a, const Time& b);

    // Sums and differences: on the shared timescale, else the least common multiple of the two
    // (capped at kMaxTimescale). Invalid operands, or opposite infinities, give invalid; an
    // indefinite operand gives indefinite; overflow gives the infinity of its sign.
    static Time add(const Time& a, const Time& b);
    static Time subtract(const Time& a, const Time& b);

    // The platform's printed form, e.g. "{441/44100 = 0.010}", "{INVALID}", "{INDEFINITE}".
    std::string description() const;

    friend bool operator==(const Time& a, const Time& b) { return compare(a, b) == 0; }
    friend auto operator<=>(const Time& a, const Time& b) { return compare(a, b) <=> 0; }
    friend Time operator+(const Time& a, const Time& b) { return add(a, b); }
    friend Time operator-(const Time& a, const Time& b) { return subtract(a, b); }
};

// A span of time: a start and a duration.
struct TimeRange {
    Time start = Time::invalid();
    Time duration = Time::invalid();

    static TimeRange make(Time start, Time duration) { return TimeRange { start, duration }; }
    static TimeRange fromTimeToTime(Time start, Time end) { return TimeRange { start, Time::subtract(end, start) }; }
    static TimeRange zero() { return TimeRange { Time::zero(), Time::zero() }; }
    static TimeRange invalid() { return TimeRange {}; }

    // Valid start and duration, the duration not negative and the start not infinite.
    bool isValid() const;
    bool isEmpty() const;
    Time end() const { return Time::add(start, duration); }
    // start <= time < end.
    bool containsTime(const Time& time) const;

    std::string description() const;

    friend bool operator==(const TimeRange& a, const TimeRange& b) { return a.start == b.start && a.duration == b.duration; }
};

}

template<>
struct fmt::formatter<av::Time> : fmt::formatter<std::string> {
    auto format(const av::Time& time, format_context& context) const
    {
        return fmt::formatter<std::string>::format(time.description(), context);
    }
};

template<>
struct fmt::formatter<av::TimeRange> : fmt::formatter<std::string> {
    auto format(const av::TimeRange& range, format_context& context) const
    {
        return fmt::formatter<std::string>::format(range.description(), context);
    }
};
