#include "platform/net/URLResponse.h"

#include "platform/net/SuggestedFilename.h"

namespace net {

std::shared_ptr<URLResponse> URLResponse::initWithURLMIMETypeExpectedContentLengthTextEncodingName(
    std::optional<ns::URL> url, std::optional<std::string> MIMEType, std::int64_t expectedContentLength,
    std::optional<std::string> textEncodingName)
{
    return std::shared_ptr<URLResponse>(new URLResponse(
        std::move(url), std::move(MIMEType), expectedContentLength, std::move(textEncodingName)));
}

URLResponse::URLResponse(std::optional<ns::URL> url, std::optional<std::string> MIMEType,
    std::int64_t expectedContentLength, std::optional<std::string> textEncodingName)
    : m_url(std::move(url))
    , m_MIMEType(std::move(MIMEType))
    , m_expectedContentLength(expectedContentLength)
    , m_textEncodingName(std::move(textEncodingName))
{
}

std::string URLResponse::suggestedFilename() const
{
    return SuggestedFilename::forURL(m_url, m_MIMEType.value_or(""));
}

}
