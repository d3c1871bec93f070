#pragma once

// The small song the marker tests share: a two-beat pickup at 0, eight bars of 4/4 from 1 s,
// four of 3/4 from 17 s (beats 0.5 s apart, 23 s long), the sections Verse at 1 s and
// Chorus at 9 s, a lone kick at 2 s and a snare fill of 8 hits from 7 s leading into the chorus.

#include "core/beatmap/beat_map.h"
#include "tests/core/hits/hit_test_maps.h"
#include "tests/support/map_builder.h"

#include <memory>
#include <string>
#include <vector>

namespace marker_test
{

using velmora::test::cue;
using velmora::test::section;

inline velmora::Lanes song_lanes()
{
    const std::vector<double> fill = hit_test::even_beats (7.0, 0.25, 8);
    return hit_test::lanes ({ hit_test::lane ("kick", { 2.0 }, 0.9), hit_test::lane ("snare", fill, 0.3) },
                            { hit_test::run ("snare", 7.0, 8.75, 8, 0.8) });
}

inline velmora::BeatMap song_map()
{
    using velmora::test::BarSpec;
    std::vector<BarSpec> bars { { .beats = 2, .partial = "pickup" } };
    for (int i = 0; i < 8; ++i)
        bars.push_back ({});
    for (int i = 0; i < 4; ++i)
        bars.push_back ({ .beats = 3, .num = 3 });
    velmora::BeatMap map = velmora::test::build_map (bars, 0.0, 0.5, 23.0);
    map.sections = { section (1, 1.0, "Verse", "#009E73"), section (2, 9.0, "Chorus") };
    map.lanes = std::make_shared<const velmora::Lanes> (song_lanes());
    return map;
}

/** The times of a result's markers. */
template <typename Result>
std::vector<double> times_of (const Result& result)
{
    std::vector<double> times;
    for (const auto& m : result.markers)
        times.push_back (m.t);
    return times;
}

/** The names of a result's markers. */
template <typename Result>
std::vector<std::string> names_of (const Result& result)
{
    std::vector<std::string> names;
    for (const auto& m : result.markers)
        names.push_back (m.name);
    return names;
}

} // namespace marker_test
