#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace cg {

// A font: a family, a size in points and a weight. "DejaVu Sans" stands for the system font.
// A value type; pango finds the face (and falls back through fontconfig for a family that isn't
// installed).
class Font {
public:
    static constexpr std::string_view kSystemFamily = "DejaVu Sans";

    static Font systemFontOfSize(double pointSize);
    static Font boldSystemFontOfSize(double pointSize);
    // A PostScript-style name: "Helvetica-Bold" is the family "Helvetica" in bold; the name of the
    // system font (".HelveticaNeueUI", or empty) gives the system family.
    static Font fontWithName(std::string_view name, double pointSize);

    const std::string& familyName() const { return m_family; }
    double pointSize() const { return m_pointSize; }
    bool isBold() const { return m_bold; }

    [[nodiscard]] Font fontWithSize(double pointSize) const;

    // The distance from one baseline to the next as pango reports it for this face, rounded up
    // to whole points.
    double lineHeight() const;

    bool operator==(const Font&) const = default;

private:
    Font(std::string family, double pointSize, bool bold);

    std::string m_family;
    double m_pointSize = 17;
    bool m_bold = false;
};

}

// "DejaVu Sans 14" or "DejaVu Sans Bold 14"
template<>
struct fmt::formatter<cg::Font> {
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template<typename FormatContext>
    auto format(const cg::Font& f, FormatContext& ctx) const
    {
        return fmt::format_to(ctx.out(), "{}{} {}", f.familyName(), f.isBold() ? " Bold" : "", f.pointSize());
    }
};
