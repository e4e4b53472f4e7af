#include "Editor/StripScale.h"

#include <cmath>

bool StripScale::Selection::isKnown() const
{
    return std::isfinite(start) && std::isfinite(end);
}

StripScale::Selection StripScale::unclampedSelection(double offset, double leftThumb, double rightThumb) const
{
    const double startPoint = offset + leftThumb;
    return { startPoint * m_secondsPerPoint, ((startPoint + rightThumb) - leftThumb) * m_secondsPerPoint };
}

StripScale::Selection StripScale::selection(double offset, double leftThumb, double rightThumb) const
{
    Selection selection = unclampedSelection(offset, leftThumb, rightThumb);
    if (selection.start < kStartClamp)
        selection.start = 0;
    return selection;
}

double StripScale::progressStep(double offset, double leftThumb, double rightThumb, double tickInterval) const
{
    const Selection between = unclampedSelection(offset, leftThumb, rightThumb);
    return (rightThumb - leftThumb) / (between.length() / tickInterval);
}
