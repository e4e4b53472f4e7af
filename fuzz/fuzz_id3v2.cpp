// ID3v2 tags: parsing any bytes, then writing what was read and parsing that again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/media/ID3v2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)av::id3v2TagLength(bytes);
    const auto items = av::parseID3v2(bytes);
    for (const auto& item : items) {
        (void)item->commonKey();
        (void)item->identifier();
        (void)item->stringValue();
        (void)item->numberValue();
    }
    const ns::Bytes rebuilt = av::buildID3v2(items);
    if (!rebuilt.empty() && av::id3v2TagLength(rebuilt) != rebuilt.size())
        __builtin_trap();
    (void)av::parseID3v2(rebuilt);
    return 0;
}
