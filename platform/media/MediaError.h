/*
 * Gives the media layer one error domain and a fixed set of negative codes, and wraps a code with
 * its description into an ns::Error under that domain.
 */
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace av {

// The error domain and codes of the media layer's operations.
inline constexpr const char* kMediaErrorDomain = "AVFoundationErrorDomain";
enum MediaErrorCode : long {
    MediaErrorUnknown = -11800,
    MediaErrorExportFailed = -11820,
    MediaErrorDecodeFailed = -11821,
    MediaErrorFileAlreadyExists = -11823,
    MediaErrorFileFormatNotRecognized = -11828,
    MediaErrorOperationNotSupportedForAsset = -11838,
};

inline ns::Error mediaError(MediaErrorCode code, std::string description)
{
    return ns::Error::make(kMediaErrorDomain, code, std::move(description));
}

}
