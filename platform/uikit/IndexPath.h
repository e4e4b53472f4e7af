#pragma once

#include <compare>
#include <string>

#include <fmt/format.h>

namespace ui {

// The place of a row in a table: its section and its row within the section. A value type,
// ordered by section, then row. An absent index path is an empty std::optional<IndexPath>.
class IndexPath {
public:
    constexpr IndexPath() = default;

    static constexpr IndexPath indexPathForRowInSection(long row, long section) { return IndexPath(section, row); }

    constexpr long section() const { return m_section; }
    constexpr long row() const { return m_row; }

    // "{length = 2, path = 0 - 3}" for row 3 of section 0, as the log shows index paths.
    std::string description() const;

    constexpr auto operator<=>(const IndexPath&) const = default;

private:
    constexpr IndexPath(long section, long row)
        : m_section(section)
        , m_row(row)
    {
    }

    long m_section = 0;
    long m_row = 0;
};

}

template<>
struct fmt::formatter<ui::IndexPath> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const ui::IndexPath& path, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{}", path.description());
    }
};
