#pragma once

// Test support: a beat map as long as the longest songs users bring, with its tempo drifting and
// its meter changing, for the REAPER tests and benchmarks that must reach real song lengths.

#include "tests/support/map_builder.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace velmora::test
{

/** Three hours from 0.5 s: mostly 4/4, a 3/4 bar every 16 bars, a 7/8 bar every 50 and four 6/8
    bars every 200. The tempo starts near 120 quarter notes a minute, slows by about 4 % over the
    song, sways by 1 % with a ten-minute period, and every beat is nudged by up to 3 ms
    (seeded), so nearly every bar takes a tempo of its own. */
inline BeatMap three_hour_map_with_meter_changes()
{
    constexpr double length = 3.0 * 3600.0;
    std::vector<BarSpec> specs;
    for (double t = 0.0; t < length; t += 0.5 * static_cast<double> (specs.back().beats))
    {
        const auto i = specs.size();
        if (i % 200 >= 196)
            specs.push_back ({ 6, 6, 8 });
        else if (i % 50 == 49)
            specs.push_back ({ 7, 7, 8 });
        else if (i % 16 == 15)
            specs.push_back ({ 3, 3, 4 });
        else
            specs.push_back ({});
    }
    auto map = build_map (specs, 0.5, 0.5);
    std::mt19937 random (61);
    std::uniform_real_distribution<double> nudge (-0.003, 0.003);
    auto beats = *map.beats;
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        const double t = beats[i].t;
        beats[i].t = t + 2.0e-6 * t * t + 0.95 * std::sin (t * 2.0 * std::numbers::pi / 600.0) + (i > 0 ? nudge (random) : 0.0);
    }
    map.source.durationSec = beats.back().t + 0.5;
    map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    return map;
}

/** The longest song users bring with thousands of regions and markers: the three-hour map as
    "long-song", with 90 sections and 3000 cues. */
inline BeatMap three_hour_map_with_markers()
{
    auto map = three_hour_map_with_meter_changes();
    map.doc.docId = "long-song";
    for (std::int64_t i = 0; i < 90; ++i)
        map.sections.push_back (section (i + 1, 1.0 + 120.0 * static_cast<double> (i), "Part " + std::to_string (i + 1)));
    for (std::int64_t i = 0; i < 3000; ++i)
        map.cues.push_back (cue (i + 1, 1.25 + 3.5 * static_cast<double> (i), "Cue " + std::to_string (i + 1)));
    return map;
}

} // namespace velmora::test
