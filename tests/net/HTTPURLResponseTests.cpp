#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"

#include <gtest/gtest.h>

namespace {

using net::HTTPURLResponse;

std::shared_ptr<HTTPURLResponse> responseWith(net::HTTPHeaderFields fields, int status = 200)
{
    return HTTPURLResponse::initWithURLStatusCodeHTTPVersionHeaderFields(
        *ns::URL::URLWithString("http://example.com/a.mp3"), status, "HTTP/1.1", std::move(fields));
}

TEST(HTTPURLResponse, ReadsTypeEncodingAndLengthFromItsHeaders)
{
    auto response = responseWith(
        { { "content-TYPE", "Audio/MPEG; Charset=\"ISO-8859-1\"" }, { "Content-Length", "1234" } });
    EXPECT_EQ(response->MIMEType(), "audio/mpeg");
    EXPECT_EQ(response->textEncodingName(), "ISO-8859-1");
    EXPECT_EQ(response->expectedContentLength(), 1234);
    EXPECT_EQ(response->valueForHTTPHeaderField("Content-Type"), "Audio/MPEG; Charset=\"ISO-8859-1\"")
        << "names compare without case";
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(response->suggestedFilename(), "a.mp3");
}

TEST(HTTPURLResponse, TheLengthIsUnknownWithoutAValidContentLength)
{
    const net::HTTPHeaderFields cases[] = {
        {},
        { { "Content-Length", "" } },
        { { "Content-Length", "12x" } },
        { { "Content-Length", "-5" } },
        { { "Content-Length", "100" }, { "Transfer-Encoding", "chunked" } },
    };
    for (const auto& fields : cases) {
        auto response = responseWith(fields);
        EXPECT_EQ(response->expectedContentLength(), -1);
        EXPECT_FALSE(response->MIMEType());
        EXPECT_FALSE(response->textEncodingName());
    }
}

TEST(HTTPURLResponse, AFailedStatusIsDescribedByItsReason)
{
    const auto error = net::makeHTTPStatusError(404, "http://example.com/a.mp3");
    EXPECT_EQ(error.domain, "NSURLErrorDomain");
    EXPECT_EQ(error.code, net::NSURLErrorBadServerResponse);
    EXPECT_EQ(error.localizedDescription(), "Request failed: not found (404)");
    EXPECT_EQ(net::makeHTTPStatusError(599, std::nullopt).localizedDescription(),
        "Request failed: server error (599)");
    EXPECT_EQ(net::makeHTTPStatusError(451, std::nullopt).localizedDescription(),
        "Request failed: client error (451)");
}

}
