#pragma once

#include "platform/web/EncodedAgentPrefix.h"

#include <string>
#include <string_view>

// The user agent as the engine sends it. The engine sends only texts that HTTP's grammar allows
// as a User-Agent header (products such as "Safari/605.1.15" and comments in parentheses, apart
// by blanks); any other text ("Name udid:[...]") travels in an encoded form that the engine
// accepts, and is turned back into the text itself on its way out: in each request's header by
// the web process extension, and in the pages' navigator.userAgent by a script of the page's own.
namespace web::UserAgentHeader {

inline constexpr std::string_view kEncodedPrefix = CORVCHIME_ENCODED_AGENT_PREFIX;

// Whether the text is a User-Agent header value by HTTP's grammar.
bool isValid(std::string_view text);

// kEncodedPrefix followed by the text's bytes in lower-case hexadecimal.
std::string encoded(std::string_view text);
// The text when it is valid, else its encoded form.
std::string engineForm(std::string_view text);

// A page script that gives navigator.userAgent the text itself where the engine's agent is an
// encoded form (run at the start of every document of every frame).
std::string pageScript();

}
