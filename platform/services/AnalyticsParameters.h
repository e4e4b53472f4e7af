#pragma once

#include <map>
#include <string>
#include <string_view>

namespace services {

// A hit's parameters, by their wire names.
using HitParameters = std::map<std::string, std::string, std::less<>>;

// The parameter names that the analytics client knows.
inline constexpr std::string_view kHitType = "&t";
inline constexpr std::string_view kTrackingId = "&tid";
inline constexpr std::string_view kScreenName = "&cd";
inline constexpr std::string_view kSessionControl = "&sc";
inline constexpr std::string_view kEventCategory = "&ec";
inline constexpr std::string_view kEventAction = "&ea";
inline constexpr std::string_view kEventLabel = "&el";
inline constexpr std::string_view kEventValue = "&ev";
inline constexpr std::string_view kExceptionDescription = "&exd";
inline constexpr std::string_view kExceptionFatal = "&exf";

// Values of the hit type.
inline constexpr std::string_view kHitTypeScreenView = "screenview";
inline constexpr std::string_view kHitTypeEvent = "event";
inline constexpr std::string_view kHitTypeException = "exception";

}
