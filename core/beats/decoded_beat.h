#pragma once

// One beat of the beat stage before it becomes a map beat.

#include <cstdint>

namespace velmora
{

/** Where a decoded beat comes from. */
enum DecodedBeatKind : std::int32_t
{
    beat_model = 0,      ///< a peak of the beat evidence
    beat_gap_fill = 1,
    beat_range_fill = 2,
    beat_bridged = 3,    ///< inserted across a gap step by bridging
    beat_pinned = 4,
};

/** A beat as the path, bridging, snapping and the confidence rules leave it. */
struct DecodedBeat
{
    double time = 0.0;           ///< seconds; the snapped time once snapped
    double model_time = 0.0;     ///< seconds; the time before snapping
    std::int32_t kind = 0;       ///< a DecodedBeatKind
    std::int32_t code = -1;      ///< beat code of its peak, or -1 (an engine pin: its nearest peak's)
    std::int64_t tempo_cost = 0; ///< Q16; what the search charged at this beat, 0 when bridged
    bool segment_start = false;  ///< the beat opens a bar segment
    bool snapped = false;        ///< snapping moved it onto an onset peak
    double confidence = 0.0;     ///< 0 to 1
    std::int64_t candidate = -1; ///< index of its candidate, -1 when bridged
    bool engine_pin = false;     ///< pinned only by the engine
};

} // namespace velmora
