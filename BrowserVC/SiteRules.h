#pragma once

#include <optional>
#include <string>
#include <string_view>

// Two sites whose media no media response carries, and how the browser finds it there.
//
// A lecture-recording site's play pages name their stream in the page's HTML: the link runs from
// the stream server's "/SmoothStreaming/" address to "site=" and the lecture site's host, and is
// cut out of the page once it has loaded. A video host's ".mp4" addresses fail to load; the same
// address with ".mp4.php" in their place serves the file.
//
// The sites are settings: built-in values, each replaced by a non-empty text under its key in the
// user defaults (tests point them at their own server that way).
struct SiteRuleSettings {
    static constexpr std::string_view kLectureSiteHostKey = "LectureSiteHost";
    static constexpr std::string_view kLecturePlayFolderKey = "LecturePlayFolder";
    static constexpr std::string_view kStreamServerHostKey = "StreamServerHost";
    static constexpr std::string_view kVideoHostLabelKey = "VideoHostLabel";
    static constexpr std::string_view kVideoHostAddressKey = "VideoHostAddress";
    static constexpr std::string_view kVideoHostDomainKey = "VideoHostDomain";

    // The built-in values name no real site: names under the ".example" domain, reserved for
    // examples, and an address of the range reserved for documentation (TEST-NET-1).
    static constexpr std::string_view kBuiltInLectureSiteHost = "lectures.example";
    static constexpr std::string_view kBuiltInLecturePlayFolder = "Mediasite";
    static constexpr std::string_view kBuiltInStreamServerHost = "streaming.lectures.example";
    static constexpr std::string_view kBuiltInVideoHostLabel = "media.";
    static constexpr std::string_view kBuiltInVideoHostAddress = "192.0.2.17";
    static constexpr std::string_view kBuiltInVideoHostDomain = "videos.example";

    std::string lectureSiteHost;
    std::string lecturePlayFolder; // the first path segment of the play pages
    std::string streamServerHost;
    std::string videoHostLabel; // a host-name label with its trailing dot
    std::string videoHostAddress; // numeric
    std::string videoHostDomain;

    // The settings in force.
    static SiteRuleSettings current();
};

namespace SiteRules {

// The part of the text from the first occurrence of the first key up to and including the first
// occurrence of the second key at or after it (which may lie inside the first key); "" when the
// text is absent, a key is empty or either key is not found in that order. Literal and
// case-sensitive.
std::string getSubstringFirstKeySecondKey(
    const std::optional<std::string>& text, std::string_view firstKey, std::string_view secondKey);

// Whether the address is one of the lecture site's play pages (its host, "/", the play-page
// folder and "/Play/", in any case).
bool isLecturePlayPage(std::string_view address, const SiteRuleSettings& settings);
// The stream link cut out of a play page's HTML, with "&amp;" undone; none when the page holds
// no whole link.
std::optional<std::string> lectureStreamLink(
    const std::optional<std::string>& html, const SiteRuleSettings& settings);

// The address to load in place of a video host's ".mp4" address that failed to load: every
// ".mp4" made ".mp4.php"; none for an address of another site or that does not end in ".mp4".
std::optional<std::string> videoRetryAddress(std::string_view address, const SiteRuleSettings& settings);

}
