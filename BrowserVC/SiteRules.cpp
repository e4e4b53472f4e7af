#include "BrowserVC/SiteRules.h"

#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace {

constexpr std::string_view kPlayFolderEnd = "/Play/";
constexpr std::string_view kStreamScheme = "http://";
constexpr std::string_view kStreamFolder = "/SmoothStreaming/";
constexpr std::string_view kSiteParameter = "site=";
constexpr std::string_view kVideoSuffix = ".mp4";
constexpr std::string_view kVideoRetrySuffix = ".mp4.php";

std::string setting(std::string_view key, std::string_view builtIn)
{
    auto value = ns::UserDefaults::standard().stringForKey(std::string(key));
    return value && !value->empty() ? *value : std::string(builtIn);
}

bool contains(
    std::string_view text, std::string_view part, ns::SearchOptions options = ns::SearchOptions::None)
{
    return ns::rangeOfString(text, part, options).has_value();
}

}

SiteRuleSettings SiteRuleSettings::current()
{
    return {
        setting(kLectureSiteHostKey, kBuiltInLectureSiteHost),
        setting(kLecturePlayFolderKey, kBuiltInLecturePlayFolder),
        setting(kStreamServerHostKey, kBuiltInStreamServerHost),
        setting(kVideoHostLabelKey, kBuiltInVideoHostLabel),
        setting(kVideoHostAddressKey, kBuiltInVideoHostAddress),
        setting(kVideoHostDomainKey, kBuiltInVideoHostDomain),
    };
}

namespace SiteRules {

std::string getSubstringFirstKeySecondKey(
    const std::optional<std::string>& text, std::string_view firstKey, std::string_view secondKey)
{
    if (!text)
        return {};
    const auto first = ns::rangeOfString(*text, firstKey);
    if (!first || !contains(*text, secondKey))
        return {};
    const std::string_view rest = std::string_view(*text).substr(first->location);
    const auto second = ns::rangeOfString(rest, secondKey);
    if (!second)
        return {};
    return std::string(rest.substr(0, second->location + second->length));
}

bool isLecturePlayPage(std::string_view address, const SiteRuleSettings& settings)
{
    const std::string pageKey
        = settings.lectureSiteHost + "/" + settings.lecturePlayFolder + std::string(kPlayFolderEnd);
    return contains(address, pageKey, ns::SearchOptions::CaseInsensitive);
}

std::optional<std::string> lectureStreamLink(
    const std::optional<std::string>& html, const SiteRuleSettings& settings)
{
    const std::string startKey
        = std::string(kStreamScheme) + settings.streamServerHost + std::string(kStreamFolder);
    const std::string endKey = std::string(kSiteParameter) + settings.lectureSiteHost;
    std::string link = ns::stringByReplacingOccurrencesOfString(
        getSubstringFirstKeySecondKey(html, startKey, endKey), "&amp;", "&");
    if (std::all_of(link.begin(), link.end(), [](char c) { return c == ' '; }))
        return std::nullopt;
    return link;
}

std::optional<std::string> videoRetryAddress(std::string_view address, const SiteRuleSettings& settings)
{
    const bool matches = contains(address, settings.videoHostLabel, ns::SearchOptions::CaseInsensitive)
        && (contains(address, settings.videoHostAddress) || contains(address, settings.videoHostDomain))
        && ns::hasSuffix(address, kVideoSuffix);
    if (!matches)
        return std::nullopt;
    return ns::stringByReplacingOccurrencesOfString(address, kVideoSuffix, kVideoRetrySuffix);
}

}
