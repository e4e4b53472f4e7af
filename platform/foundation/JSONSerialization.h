#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace ns {

struct JSONOptions {
    bool pretty = false; // indented output
    bool taggedBytes = false; // bytes as {"$bytes": "<base64>"}
};

// Conversion between JSON text and Value. JSON integers read as integers, other numbers as
// reals. JSON has no bytes: written with `taggedBytes`, bytes become {"$bytes": "<base64>"}
// and read back as bytes; without it, bytes are an error.
class JSONSerialization {
public:
    using Options = JSONOptions;

    using Result = std::variant<Value, Error>;

    static Result JSONObjectWithData(std::string_view text, Options options = {});
    static std::variant<std::string, Error> dataWithJSONObject(const Value& value, Options options = {});

    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
    static constexpr long kReadCorruptError = 3840;
    static constexpr long kWriteInvalidError = 3851;
};

}
