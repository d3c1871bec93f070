#pragma once

#include "core/time/timecode.h"

#include <cstdint>

namespace velmora::test
{

// Rows of the frame-rate table, by index.
inline constexpr int fps24 = 0;
inline constexpr int fps25 = 1;
inline constexpr int df = 2;
inline constexpr int ndf = 3;
inline constexpr int fps30 = 4;

/** A timecode label from its parts. */
inline Timecode label (std::int64_t h, int m, int s, int f, bool negative = false)
{
    Timecode tc;
    tc.negative = negative;
    tc.hours = h;
    tc.minutes = m;
    tc.seconds = s;
    tc.frames = f;
    return tc;
}

} // namespace velmora::test
