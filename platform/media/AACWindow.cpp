#include "platform/media/AACWindow.h"

namespace av::aac {

namespace {

// Syntactic elements of a raw data block.
constexpr unsigned kSingleChannel = 0;
constexpr unsigned kChannelPair = 1;
constexpr unsigned kFill = 6;

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    // The next `count` bits (at most 32), most significant first; none past the end.
    std::optional<unsigned> read(int count)
    {
        if (m_position + static_cast<std::size_t>(count) > m_bytes.size() * 8)
            return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++m_position)
            value = value << 1 | ((m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1u);
        return value;
    }

    bool skip(std::size_t count)
    {
        if (m_position + count > m_bytes.size() * 8)
            return false;
        m_position += count;
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0; // in bits
};

// A fill element's payload: a 4-bit count, escaped by 8 more bits when it is 15.
bool skipFill(BitReader& bits)
{
    const auto count = bits.read(4);
    if (!count)
        return false;
    unsigned bytes = *count;
    if (bytes == 15) {
        const auto escape = bits.read(8);
        if (!escape)
            return false;
        bytes += *escape - 1;
    }
    return bits.skip(std::size_t { bytes } * 8);
}

// The start of an individual channel stream's information: a reserved bit, the sequence, the shape.
std::optional<Window> readInfo(BitReader& bits)
{
    const auto reserved = bits.read(1);
    const auto sequence = bits.read(2);
    const auto shape = bits.read(1);
    if (!reserved || !sequence || !shape)
        return std::nullopt;
    return Window { static_cast<WindowSequence>(*sequence), *shape == 1 };
}

}

std::optional<Window> windowOf(std::span<const std::uint8_t> frame)
{
    BitReader bits(frame);
    for (;;) {
        const auto element = bits.read(3);
        if (!element)
            return std::nullopt;
        if (*element == kFill) {
            if (!skipFill(bits))
                return std::nullopt;
            continue;
        }
        if (!bits.skip(4)) // the element's instance tag
            return std::nullopt;
        if (*element == kSingleChannel)
            return bits.skip(8) ? readInfo(bits) : std::nullopt; // past the global gain
        if (*element != kChannelPair)
            return std::nullopt;
        const auto commonWindow = bits.read(1);
        if (!commonWindow || *commonWindow == 0)
            return std::nullopt;
        return readInfo(bits);
    }
}

}
