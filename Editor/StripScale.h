#pragma once

// How the editor's strip turns points into seconds. The strip shows the whole item's waveform
// as one picture, and every point of that picture stands for the same stretch of the item: at
// the strip's current zoom the picture is `pictureWidth` points wide. The slider's thumbs lie
// over the strip (x in the strip's frame); the strip's visible part begins `offset` points into
// the picture, less than zero while its inset shows before the picture's start.
//
// Times that cannot be known stay as they come: before the player has the item's duration it
// reports a duration that is not a number, and so is every time here; a picture of no width
// gives infinite seconds per point.
class StripScale {
public:
    // Below this many seconds a selection's start counts as the item's beginning.
    static constexpr double kStartClamp = 0.1;

    static StripScale forDuration(double duration, double pictureWidth) { return StripScale(duration / pictureWidth); }
    constexpr explicit StripScale(double secondsPerPoint)
        : m_secondsPerPoint(secondsPerPoint)
    {
    }

    double secondsPerPoint() const { return m_secondsPerPoint; }

    struct Selection {
        double start = 0;
        double end = 0;

        double length() const { return end - start; }
        // False while either end is not a number (or infinite): there is nothing to play or save.
        bool isKnown() const;
    };

    // The stretch between the thumbs, its start drawn to zero below kStartClamp.
    Selection selection(double offset, double leftThumb, double rightThumb) const;

    // How far the progress line moves on each tick of `tickInterval` seconds so as to cross
    // from one thumb to the other in the time between them (taken before the start's clamp).
    double progressStep(double offset, double leftThumb, double rightThumb, double tickInterval) const;

private:
    Selection unclampedSelection(double offset, double leftThumb, double rightThumb) const;

    double m_secondsPerPoint;
};
