#pragma once

// How densely the grid of a window of the timeline falls: how many pixels a beat and a bar take,
// and so whether the timeline draws beat lines, beat numbers and bar numbers.

#include <cstdint>

namespace velmora
{

struct GridDensity
{
    double beatPixels = 0.0;         ///< average width of a beat
    double barPixels = 0.0;          ///< average width of a bar
    bool beatLines = true;           ///< a line per beat: beatPixels >= 7
    bool beatNumbers = true;         ///< beat numbers: beatPixels > 18
    bool barNumbers = true;          ///< bar numbers: barPixels >= 22
    std::uint64_t barLabelStep = 1;  ///< every k-th bar number is written, so labels are 8 pixels apart
    std::uint64_t firstFullBar = 0;  ///< index of the first bar that is not a pickup
};

} // namespace velmora
