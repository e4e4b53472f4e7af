#include "BrowserVC/UIColor+MoreColors.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/Dispatch.h"

namespace UIColorMoreColors {

namespace {

enum class Row : std::size_t {
#define UICOLOR_MORE_COLORS_INDEX(name, red, green, blue) name,
    UICOLOR_MORE_COLORS_ROWS(UICOLOR_MORE_COLORS_INDEX)
#undef UICOLOR_MORE_COLORS_INDEX
};

struct Components {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

constexpr Components rows[] = {
#define UICOLOR_MORE_COLORS_COMPONENTS(name, red, green, blue) { red, green, blue },
    UICOLOR_MORE_COLORS_ROWS(UICOLOR_MORE_COLORS_COMPONENTS)
#undef UICOLOR_MORE_COLORS_COMPONENTS
};

// One slot per row, even for rows of equal value, so that each name keeps its own object.
// Main thread only; a slot is filled on its row's first call and kept until the process ends.
std::array<std::optional<cg::Color>, std::size(rows)> slots;

const cg::Color& colorOf(Row row)
{
    assert(ns::isMainThread());
    auto index = static_cast<std::size_t>(row);
    auto& slot = slots[index];
    if (!slot) {
        const auto& value = rows[index];
        slot = cg::Color::rgba(value.red / 255.0, value.green / 255.0, value.blue / 255.0, 1.0);
    }
    return *slot;
}

}

#define UICOLOR_MORE_COLORS_DEFINE(name, red, green, blue) \
    const cg::Color& name()                                \
    {                                                      \
        return colorOf(Row::name);                         \
    }
UICOLOR_MORE_COLORS_ROWS(UICOLOR_MORE_COLORS_DEFINE)
#undef UICOLOR_MORE_COLORS_DEFINE

}
