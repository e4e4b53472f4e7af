#pragma once

#include <string_view>

// Posted on the main thread by the browser when a download has finished; its object is the
// downloaded file's URL (an ns::URL). The launch screen and a live editor observe it.
inline constexpr std::string_view MP3_DOWNLOADED_NOTIFICATION = "MP3_DOWNLOADED_NOTIFICATION";
