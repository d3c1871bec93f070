/*
 * Converts the decoded beats into map beats one for one and in the same order, with ids counted
 * from 1. The decoded kind, together with engine_pin, decides the source label and the lock, and
 * the flags record bridging, snapping and segment starts.
 */
#include "core/beats/stage_a.h"

#include <cmath>

namespace velmora
{

std::vector<Beat> make_map_beats (const StageAResult& result, double duration, double delta_ev)
{
    std::vector<Beat> beats;
    beats.reserve (result.decoded_beats.size());

    for (std::size_t i = 0; i < result.decoded_beats.size(); ++i)
    {
        const auto& decoded = result.decoded_beats[i];
        Beat beat;
        beat.id = static_cast<std::int64_t> (i) + 1;
        beat.t = decoded.time;

        if (decoded.kind == beat_pinned)
        {
            const BeatPeak* nearest = nullptr;
            // A pin's own time says nothing about the evidence, so its model time is taken from
            // the nearest peak. The strict comparison keeps the earlier peak on a tie, and beyond
            // delta_ev tModel stays unset.
            for (const auto& peak : result.peaks)
                if (nearest == nullptr || std::fabs (peak.time - decoded.time) < std::fabs (nearest->time - decoded.time))
                    nearest = &peak;
            if (nearest != nullptr && std::fabs (nearest->time - decoded.time) <= delta_ev)
                beat.tModel = nearest->time;
        }
        else
            beat.tModel = decoded.model_time;
        // A model time past the end is pulled back to duration.
        if (beat.tModel && *beat.tModel > duration)
            beat.tModel = duration;

        beat.conf = decoded.confidence;
        if (decoded.kind == beat_pinned && ! decoded.engine_pin)
        {
            beat.src = "user";
            beat.locked = true;
        }
        else if (decoded.kind == beat_pinned)
            beat.src = beat.tModel ? "model" : "fill";
        else
            beat.src = decoded.kind == beat_model ? "model" : "fill";

        if (decoded.kind == beat_bridged)
            beat.flags.emplace_back ("bridged");
        if (decoded.snapped)
            beat.flags.emplace_back ("snapped");
        if (decoded.segment_start)
            beat.flags.emplace_back ("segment-start");
        beats.push_back (std::move (beat));
    }
    return beats;
}

} // namespace velmora
