#include "BrowserVC/URLUtilities.h"

#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/URL.h"

#include <fmt/format.h>

std::string ensureHasHTTPPrefix(std::string_view text)
{
    if (ns::rangeOfString(text, "http:") || ns::rangeOfString(text, "https:"))
        return std::string(text);
    return fmt::format("http://{}", text);
}

std::optional<std::string> decodeFromPercentEscapeString(std::string_view text)
{
    return ns::stringByRemovingPercentEncoding(text);
}
