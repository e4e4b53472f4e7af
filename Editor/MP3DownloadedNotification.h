#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Notification.h"
#include "platform/foundation/URL.h"

// Posted on the main thread by the browser when a download has finished; its object is the
// downloaded file's URL (an ns::URL). The launch screen and a live editor observe it.
inline constexpr std::string_view MP3_DOWNLOADED_NOTIFICATION = "MP3_DOWNLOADED_NOTIFICATION";

// The downloaded file's URL that the notification carries, posted as a value or shared; none
// for any other object.
inline std::optional<ns::URL> downloadedFileURL(const ns::Notification& notification)
{
    if (auto* url = notification.objectAs<ns::URL>())
        return *url;
    if (auto url = notification.sharedObject<ns::URL>())
        return *url;
    return std::nullopt;
}
