#pragma once

#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The platform's URL loading error domain and the codes a download gives.
inline constexpr std::string_view kURLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorZeroByteResource = -1014,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

// The user info key of the URL that a request failed on.
inline constexpr std::string_view kErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

// An error of the domain with the platform's description of the code.
ns::Error makeURLError(long code, const std::optional<std::string>& failingURL);

// The error of a response whose status is outside 200 to 299: a bad server response described
// as "Request failed: not found (404)", with the status in the user info.
ns::Error makeHTTPStatusError(int statusCode, const std::optional<std::string>& failingURL);

// The user info key of the status of a failed response.
inline constexpr std::string_view kErrorStatusCodeKey = "NSHTTPStatusCode";

}
