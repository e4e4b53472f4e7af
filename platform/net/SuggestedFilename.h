#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string>
#include <string_view>

// The file name the platform suggests for saving what a URL of a MIME type gives. Whatever the
// URL holds (percent escapes included), the name is one path component that can be joined to a
// folder and stays inside it.
namespace net::SuggestedFilename {

// Used when neither the URL's last path component nor its host gives a name.
inline constexpr std::string_view kFallbackName = "Unknown";

// The URL's last path component (decoded), or its host where the path is empty, made safe;
// then, where that name has no extension, the extension of the MIME type is added (none for a
// type the table does not know, such as "Unknow").
std::string forURL(const std::optional<ns::URL>& url, std::string_view MIMEType);

// The extension, without its dot, of a MIME type (parameters and case are ignored); empty for
// a type without one.
std::string extensionForMIMEType(std::string_view MIMEType);

// A text made into one safe file name: every "/", control character (C0, DEL, C1) and byte that
// is not UTF-8 becomes "_". Empty when nothing usable is left: an empty text, "." or "..".
std::string safeFileName(std::string_view text);

}
