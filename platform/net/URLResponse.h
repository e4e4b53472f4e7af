#pragma once

#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace net {

// What a response says about its body: the URL it answers, the MIME type, the expected length
// (-1 when unknown) and the text encoding. A response can also be made by hand, only to ask for
// the file name that the platform suggests for a URL and a type.
class URLResponse {
public:
    static std::shared_ptr<URLResponse> initWithURLMIMETypeExpectedContentLengthTextEncodingName(
        std::optional<ns::URL> url, std::optional<std::string> MIMEType, std::int64_t expectedContentLength,
        std::optional<std::string> textEncodingName);
    virtual ~URLResponse() = default;

    const std::optional<ns::URL>& URL() const { return m_url; }
    const std::optional<std::string>& MIMEType() const { return m_MIMEType; }
    std::int64_t expectedContentLength() const { return m_expectedContentLength; }
    const std::optional<std::string>& textEncodingName() const { return m_textEncodingName; }

    // The name a file saved from this response would take, always one safe file name
    // (see SuggestedFilename.h).
    std::string suggestedFilename() const;

protected:
    URLResponse(std::optional<ns::URL> url, std::optional<std::string> MIMEType,
        std::int64_t expectedContentLength, std::optional<std::string> textEncodingName);

private:
    std::optional<ns::URL> m_url;
    std::optional<std::string> m_MIMEType;
    std::int64_t m_expectedContentLength;
    std::optional<std::string> m_textEncodingName;
};

}
