#include "platform/net/HTTPURLResponse.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace net {

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

struct ContentType {
    std::optional<std::string> MIMEType;
    std::optional<std::string> charset;
};

// "Audio/MPEG; charset=\"UTF-8\"" -> "audio/mpeg", "UTF-8".
ContentType parseContentType(const std::optional<std::string>& header)
{
    ContentType parsed;
    if (!header)
        return parsed;
    std::string_view rest = *header;
    for (bool first = true;; first = false) {
        const auto semicolon = rest.find(';');
        const std::string_view part = trimmed(rest.substr(0, semicolon));
        const auto equals = part.find('=');
        if (first && !part.empty()) {
            std::string type(part);
            std::transform(type.begin(), type.end(), type.begin(), lower);
            parsed.MIMEType = std::move(type);
        } else if (!first && equals != std::string_view::npos) {
            std::string name(trimmed(part.substr(0, equals)));
            std::transform(name.begin(), name.end(), name.begin(), lower);
            std::string_view value = trimmed(part.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (name == "charset" && !value.empty())
                parsed.charset = std::string(value);
        }
        if (semicolon == std::string_view::npos)
            return parsed;
        rest.remove_prefix(semicolon + 1);
    }
}

std::int64_t parseContentLength(const HTTPHeaderFields& fields)
{
    if (fields.contains("Transfer-Encoding"))
        return -1;
    auto it = fields.find("Content-Length");
    if (it == fields.end())
        return -1;
    const std::string_view text = trimmed(it->second);
    std::int64_t length = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size() || length < 0)
        return -1;
    return length;
}

std::optional<std::string> headerValue(const HTTPHeaderFields& fields, std::string_view name)
{
    if (auto it = fields.find(name); it != fields.end())
        return it->second;
    return std::nullopt;
}

}

bool addHeaderLine(HTTPHeaderFields& fields, std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (auto [it, inserted] = fields.emplace(name, value); !inserted)
        it->second += ", " + std::string(value);
    return true;
}

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) < lower(y); });
}

std::shared_ptr<HTTPURLResponse> HTTPURLResponse::initWithURLStatusCodeHTTPVersionHeaderFields(
    ns::URL url, int statusCode, std::optional<std::string> HTTPVersion, HTTPHeaderFields headerFields)
{
    return std::shared_ptr<HTTPURLResponse>(
        new HTTPURLResponse(std::move(url), statusCode, std::move(HTTPVersion), std::move(headerFields)));
}

HTTPURLResponse::HTTPURLResponse(
    ns::URL url, int statusCode, std::optional<std::string> HTTPVersion, HTTPHeaderFields headerFields)
    : URLResponse(std::move(url), parseContentType(headerValue(headerFields, "Content-Type")).MIMEType,
        parseContentLength(headerFields), parseContentType(headerValue(headerFields, "Content-Type")).charset)
    , m_statusCode(statusCode)
    , m_HTTPVersion(std::move(HTTPVersion))
    , m_headerFields(std::move(headerFields))
{
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view name) const
{
    return headerValue(m_headerFields, name);
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    switch (statusCode) {
    case 200:
        return "no error";
    case 201:
        return "created";
    case 202:
        return "accepted";
    case 204:
        return "no content";
    case 206:
        return "partial content";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 303:
        return "see other";
    case 304:
        return "not modified";
    case 307:
        return "temporarily redirected";
    case 308:
        return "permanent redirect";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 402:
        return "payment required";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 406:
        return "unacceptable";
    case 407:
        return "proxy authentication required";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 411:
        return "length required";
    case 412:
        return "precondition failed";
    case 413:
        return "request too large";
    case 414:
        return "requested URL too long";
    case 415:
        return "unsupported media type";
    case 416:
        return "requested range not satisfiable";
    case 429:
        return "too many requests";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    case 505:
        return "unsupported version";
    default:
        break;
    }
    switch (statusCode / 100) {
    case 1:
        return "informational";
    case 2:
        return "success";
    case 3:
        return "redirected";
    case 4:
        return "client error";
    case 5:
        return "server error";
    default:
        return "server error";
    }
}

}
