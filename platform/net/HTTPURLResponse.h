#pragma once

#include "platform/net/URLResponse.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// Header names compare without regard to ASCII case.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
using HTTPHeaderFields = std::map<std::string, std::string, HeaderNameLess>;

// Adds one "Name: value" line of a head (its line end and the blanks around the value dropped);
// a name given again has its values joined with ", ". False for a line without a colon.
bool addHeaderLine(HTTPHeaderFields& fields, std::string_view line);

// The response of an HTTP server: a status code and header fields, from which the MIME type
// and text encoding (Content-Type) and the expected length (Content-Length, -1 without one or
// with a transfer encoding) are read.
class HTTPURLResponse : public URLResponse {
public:
    static std::shared_ptr<HTTPURLResponse> initWithURLStatusCodeHTTPVersionHeaderFields(
        ns::URL url, int statusCode, std::optional<std::string> HTTPVersion, HTTPHeaderFields headerFields);

    int statusCode() const { return m_statusCode; }
    const std::optional<std::string>& HTTPVersion() const { return m_HTTPVersion; }
    const HTTPHeaderFields& allHeaderFields() const { return m_headerFields; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;

    // The status's standard reason in lower case ("not found"), or its class ("client error")
    // for a code without one.
    static std::string localizedStringForStatusCode(int statusCode);

protected:
    HTTPURLResponse(
        ns::URL url, int statusCode, std::optional<std::string> HTTPVersion, HTTPHeaderFields headerFields);

private:
    int m_statusCode;
    std::optional<std::string> m_HTTPVersion;
    HTTPHeaderFields m_headerFields;
};

}
