// MPEG-4 metadata: box walking, item lists and ID32 boxes in any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/media/MP4Boxes.h"
#include "platform/media/MP4Metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    // commonKey and stringValue are called so that each item's value is decoded.
    for (const auto& item : av::mp4::readMetadata(bytes)) {
        (void)item->commonKey();
        (void)item->stringValue();
    }
    for (const auto& box : av::mp4::parseBoxes(bytes).boxes) {
        // Every top-level box's payload is also tried as an ID32 box, a handler type and a meta
        // box's children, whatever its type.
        const auto payload = av::mp4::payloadOf(bytes, box);
        (void)av::mp4::parseID32Box(payload);
        (void)av::mp4::handlerType(payload);
        (void)av::mp4::parseBoxes(av::mp4::metaChildren(payload));
    }
    // libFuzzer expects 0.
    return 0;
}
