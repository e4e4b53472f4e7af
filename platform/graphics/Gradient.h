#pragma once

#include <vector>

#include "platform/graphics/Color.h"

namespace cg {

// Whether a gradient paints beyond its ends: with the start colour before the start and the
// end colour after the end.
struct GradientOptions {
    bool drawsBeforeStart = false;
    bool drawsAfterEnd = false;
};

// Colours at locations from 0 (the start) to 1 (the end). A value type.
class Gradient {
public:
    struct Stop {
        double location = 0;
        Color color;
    };

    // Locations are clamped to 0..1 and sorted. Without locations (or with a count that does not
    // match the colours) the colours are spread evenly from 0 to 1.
    Gradient(const std::vector<Color>& colors, const std::vector<double>& locations = {});

    const std::vector<Stop>& stops() const { return m_stops; }

private:
    std::vector<Stop> m_stops;
};

}
