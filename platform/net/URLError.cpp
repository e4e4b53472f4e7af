#include "platform/net/URLError.h"

#include "platform/net/HTTPURLResponse.h"

#include <fmt/format.h>

namespace net {

namespace {

std::string descriptionOf(long code)
{
    switch (code) {
    case NSURLErrorCancelled:
        return "cancelled";
    case NSURLErrorBadURL:
        return "bad URL";
    case NSURLErrorTimedOut:
        return "The request timed out.";
    case NSURLErrorUnsupportedURL:
        return "unsupported URL";
    case NSURLErrorCannotFindHost:
        return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost:
        return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost:
        return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects:
        return "too many HTTP redirects";
    case NSURLErrorBadServerResponse:
        return "The server returned a bad response.";
    case NSURLErrorZeroByteResource:
        return "zero byte resource";
    case NSURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    default:
        return "unknown error";
    }
}

}

ns::Error makeURLError(long code, const std::optional<std::string>& failingURL)
{
    auto error = ns::Error::make(std::string(kURLErrorDomain), code, descriptionOf(code));
    if (failingURL)
        error.userInfo[std::string(kErrorFailingURLStringKey)] = ns::Value(*failingURL);
    return error;
}

ns::Error makeHTTPStatusError(int statusCode, const std::optional<std::string>& failingURL)
{
    auto error = makeURLError(NSURLErrorBadServerResponse, failingURL);
    error.userInfo["NSLocalizedDescription"] = ns::Value(fmt::format(
        "Request failed: {} ({})", HTTPURLResponse::localizedStringForStatusCode(statusCode), statusCode));
    error.userInfo[std::string(kErrorStatusCodeKey)] = ns::Value(static_cast<long>(statusCode));
    return error;
}

}
