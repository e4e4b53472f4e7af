#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The pieces of an Internet message's text: header values that cannot break out of their
// header, RFC 2047 encoded words, RFC 2231 parameters, folded header lines, base64 bodies and
// RFC 5322 dates. Lines end with CRLF.
namespace mf::MailEncoding {

// The text with every run of CR and LF turned into one space and other control characters
// (but tab) removed, so that a value cannot start a header of its own.
std::string stripLineBreaks(std::string_view text);

// Whether the text needs encoding to go into a header: bytes outside printable ASCII (tab and
// space allowed), or a "=?" that a reader would take for an encoded word.
bool needsEncoding(std::string_view text);

// A header text as RFC 2047 encoded words ("=?UTF-8?B?...?=", separated by spaces, each word
// whole characters) when it needs encoding or holds a run without spaces too long for a line
// (RFC 5322 allows 998 characters); otherwise the text itself. Line breaks are stripped.
std::string encodeHeaderText(std::string_view text);

// One address as it goes into a header: "Name <local@domain>" keeps its form with the name
// quoted or encoded as needed (a name too long for a line is encoded too); a bare address stays
// bare. Line breaks are stripped.
std::string formatAddress(std::string_view address);

// Whether the address itself (the part in angle brackets) is too long for a header line; no
// encoding can shorten it, so such an address cannot be sent.
bool isAddressTooLong(std::string_view address);

// Splits an address list typed by a user at commas and semicolons outside quotes and angle
// brackets; blank entries are dropped, entries are trimmed.
std::vector<std::string> splitAddressList(std::string_view text);

// The domain of an address ("a@b.example" or "Name <a@b.example>"); empty when it has none.
std::string addressDomain(std::string_view address);

// "Name: value" folded at spaces into lines of at most 78 characters where it can be, each
// continuation line starting with a space; ends with CRLF. A first word that would take the
// header's own line past 998 characters starts the next line.
std::string headerLine(std::string_view name, std::string_view value);

// A MIME parameter: name="value" for printable ASCII (quotes and backslashes escaped), else
// the RFC 2231 form name*=UTF-8''percent-encoded.
std::string parameter(std::string_view name, std::string_view value);

// Base64 in lines of 76 characters, each ending with CRLF.
std::string base64Lines(std::span<const std::uint8_t> bytes);

// "Mon, 14 Dec 2026 05:49:45 +0100" in the local time zone.
std::string formatDate(std::chrono::system_clock::time_point time);

// Random lower-case hexadecimal digits, for boundaries and message ids.
std::string randomHex(std::size_t digits);

}
