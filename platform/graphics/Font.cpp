/*
 * Builds fonts from a family, a size and a weight, reads PostScript-style names into them, and
 * measures line height by laying out sample text through TextLayout.
 */
#include "platform/graphics/Font.h"

#include <limits>

#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/TextLayout.h"

namespace cg {

Font::Font(std::string family, double pointSize, bool bold)
    : m_family(std::move(family))
    , m_pointSize(pointSize)
    , m_bold(bold)
{
}

Font Font::systemFontOfSize(double pointSize)
{
    return Font(std::string(kSystemFamily), pointSize, false);
}

Font Font::boldSystemFontOfSize(double pointSize)
{
    return Font(std::string(kSystemFamily), pointSize, true);
}

Font Font::fontWithName(std::string_view name, double pointSize)
{
    bool bold = ns::hasSuffix(name, "-Bold");
    // Cuts the five characters of "-Bold", so "Helvetica-Bold" gives the family "Helvetica" in
    // bold.
    std::string_view family = bold ? name.substr(0, name.size() - 5) : name;
    // An empty family or one starting with a dot, such as a bare "-Bold", falls back to the system
    // family and keeps the weight.
    if (family.empty() || family.front() == '.')
        return Font(std::string(kSystemFamily), pointSize, bold);
    return Font(std::string(family), pointSize, bold);
}

Font Font::fontWithSize(double pointSize) const
{
    return Font(m_family, pointSize, m_bold);
}

double Font::lineHeight() const
{
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    // Takes the height of one line of "Ag" laid out without width or height limits.
    return TextLayout::measure("Ag", { .font = *this, .numberOfLines = 1 }, { unbounded, unbounded }).height;
}

}
