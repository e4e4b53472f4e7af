#pragma once

#include <optional>
#include <string>
#include <string_view>

// The browser's two rules for addresses.

// The text unchanged when it holds "http:" or "https:" anywhere (case-sensitive); else the text
// with "http://" in front.
std::string ensureHasHTTPPrefix(std::string_view text);

// Every percent escape replaced by the characters it encodes, read as UTF-8; none when an escape
// is not two hexadecimal digits or what they encode is not UTF-8.
std::optional<std::string> decodeFromPercentEscapeString(std::string_view text);
