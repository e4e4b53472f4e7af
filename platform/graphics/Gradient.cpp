/*
 * Builds a gradient's stops from colours and optional locations.
 */
#include "platform/graphics/Gradient.h"

#include <algorithm>

namespace cg {

Gradient::Gradient(const std::vector<Color>& colors, const std::vector<double>& locations)
{
    // Any count mismatch, no locations included, spreads colours evenly: three colours land at 0,
    // 0.5 and 1, and one colour at 0.
    bool even = locations.size() != colors.size();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        double location = even ? (colors.size() == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(colors.size() - 1))
                               : std::clamp(locations[i], 0.0, 1.0);
        m_stops.push_back({ location, colors[i] });
    }
    // The sort is stable, so stops at equal locations keep their given order.
    std::stable_sort(m_stops.begin(), m_stops.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

}
