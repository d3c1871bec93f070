/*
 * Checks how Grid turns a beat map's beats, bars, tempo and segment flags into bar ends, beat
 * lengths, positions and nearest bars. Each test builds a small map with make_map, adds tempo or
 * engine parameters where they matter, and then constructs a Grid on it, so the map has to be
 * complete before the Grid is made and has to outlive it. Expected values are short sums that can
 * be redone by hand from the beat times. For nearest_bar a plain scan over the bars serves as the
 * reference for the faster lookup.
 */
#include "core/grid/grid.h"

#include "core/beatmap/beat_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::BeatMap;
using velmora::Grid;

// A bar in short form. The start is a beat id, counted from 1, and each length is in units of
// 1/den, so { 3, 3 } with den 8 means two beats of 3/8.
struct BarSpec
{
    std::int64_t start_beat_id;
    std::int64_t beat_count;
    std::int64_t den;
    std::vector<std::int64_t> lengths;
};

// Beats get ids 1, 2, ... in time order; bars get ids 1, 2, ... in list order.
BeatMap make_map (const std::vector<double>& times, const std::vector<BarSpec>& bar_specs,
                  const std::vector<std::int64_t>& segment_start_ids = {})
{
    BeatMap map;
    std::vector<velmora::Beat> beats;
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        velmora::Beat b;
        b.id = static_cast<std::int64_t> (i) + 1;
        b.t = times[i];
        // A flag is put on a beat by id, whether or not a bar starts there, which lets a test flag
        // a beat in the middle of a bar.
        for (const auto id : segment_start_ids)
            if (id == b.id)
                b.flags.push_back ("segment-start");
        beats.push_back (b);
    }
    std::vector<velmora::Bar> bars;
    for (std::size_t k = 0; k < bar_specs.size(); ++k)
    {
        velmora::Bar bar;
        bar.id = static_cast<std::int64_t> (k) + 1;
        bar.startBeatId = bar_specs[k].start_beat_id;
        bar.beatCount = bar_specs[k].beat_count;
        // The numerator is simply the beat count, not the sum of the lengths. For the bar of two
        // 3/8 beats it is 2, so a bar_length of 6/8 can only come from the lengths.
        bar.num = bar_specs[k].beat_count;
        bar.den = bar_specs[k].den;
        bar.beatLengths = bar_specs[k].lengths;
        bars.push_back (bar);
    }
    map.beats = std::make_shared<std::vector<velmora::Beat>> (std::move (beats));
    map.bars = std::make_shared<std::vector<velmora::Bar>> (std::move (bars));
    return map;
}

// Each triple is start, end and seconds per quarter note. The list order is kept, since it decides
// ties, and an empty list gives a Tempo without segments.
void set_tempo (BeatMap& map, const std::vector<std::array<double, 3>>& segments)
{
    auto tempo = std::make_shared<velmora::Tempo>();
    for (const auto& [t0, t1, q] : segments)
    {
        velmora::TempoSegment s;
        s.t0 = t0;
        s.t1 = t1;
        s.q = q;
        tempo->segments.push_back (s);
    }
    map.tempo = tempo;
}

// Parsing real JSON keeps the type of each value, so a test can tell the number 1 from true or
// from a string.
void set_params (BeatMap& map, const char* json)
{
    auto engine = std::make_shared<velmora::Engine>();
    engine->params = velmora::Json::parse (json, 65);
    map.engine = engine;
}

TEST (GridBars, OneBarExtrapolatesItsLastInterval)
{
    // The last beat has no successor, so it takes the 0.5 before it and the bar ends at 1.5 + 0.5
    // = 2.0.
    const auto map = make_map ({ 0.0, 0.5, 1.0, 1.5 }, { { 1, 4, 4, { 1, 1, 1, 1 } } });
    const Grid grid (map);
    EXPECT_DOUBLE_EQ (grid.bar_end (0), 2.0);
    EXPECT_EQ (grid.last_beat_of_bar (0), 3u);

    // 1.75 lies halfway through the beat from 1.5 to 2.0. The position counts beats from 1, so
    // this is beat 4, while last_beat_of_bar gives index 3.
    const auto p = grid.position_at (1.75);
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ (p->barId, 1);
    EXPECT_EQ (p->beat, 4);
    EXPECT_DOUBLE_EQ (p->frac, 0.5);
    // A bar includes its start but not its end: 2.0 has no position, 0.0 has one.
    EXPECT_FALSE (grid.position_at (2.0).has_value());
    EXPECT_FALSE (grid.position_at (-0.1).has_value());
    EXPECT_TRUE (grid.position_at (0.0).has_value());
}

TEST (GridBars, WrittenLengthsScaleTheBeat)
{
    // The last beat is written twice as long as the one before, so it lasts 2 x 0.5 = 1.0 and the
    // bar ends at 2.5. The written lengths add up to 5/4, although the bar's numerator is 4.
    const auto map = make_map ({ 0.0, 0.5, 1.0, 1.5 }, { { 1, 4, 4, { 1, 1, 1, 2 } } });
    const Grid grid (map);
    EXPECT_DOUBLE_EQ (grid.beat_length (3), 1.0);
    EXPECT_DOUBLE_EQ (grid.bar_end (0), 2.5);

    const auto length = grid.bar_length (0);
    EXPECT_EQ (length.num, 5);
    EXPECT_EQ (length.den, 4);
    EXPECT_DOUBLE_EQ (length.quarters(), 5.0);
}

TEST (GridBars, FirstBeatOfASegmentTakesTheNearestTempo)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<double, 3>> tempo;
        std::int64_t den;
        double expected;
    };
    // Tempo is per quarter, so an eighth beat at 0.6 lasts 0.3. Distance runs from the beat at 5.0
    // to the nearer edge: the segment from 6.0 is 1 away and the one from 20.0 is 15. In the tie
    // both are 1 away, so only list order decides. Without segments the quarter falls back to 0.5.
    const Case cases[] = {
        { "inside a tempo segment, quarter beat", { { 0.0, 10.0, 0.6 } }, 4, 0.6 },
        { "inside a tempo segment, eighth beat", { { 0.0, 10.0, 0.6 } }, 8, 0.3 },
        { "nearest of two, none containing", { { 20.0, 30.0, 0.4 }, { 6.0, 7.0, 0.45 } }, 4, 0.45 },
        { "a tie keeps the first", { { 6.0, 7.0, 0.4 }, { 3.0, 4.0, 0.45 } }, 4, 0.4 },
        { "no tempo segments", {}, 4, 0.5 },
    };
    for (const auto& c : cases)
    {
        // One single-beat bar at 5.0: its only beat is its segment's first.
        auto map = make_map ({ 5.0 }, { { 1, 1, c.den, { 1 } } });
        set_tempo (map, c.tempo);
        const Grid grid (map);
        EXPECT_DOUBLE_EQ (grid.beat_length (0), c.expected) << c.name;
    }
}

TEST (GridSegments, LastBarOfASegmentIsCappedAtTheNextSegment)
{
    // Segment one: beats 9.4 and 9.9 in one bar; segment two starts at 10.0.
    const auto map = make_map ({ 9.4, 9.9, 10.0, 10.5 }, { { 1, 2, 4, { 1, 1 } }, { 3, 2, 4, { 1, 1 } } }, { 3 });
    const Grid grid (map);
    ASSERT_EQ (grid.segments.size(), 2u);
    EXPECT_EQ (grid.bar_segment[0], 0u);
    EXPECT_EQ (grid.bar_segment[1], 1u);
    EXPECT_EQ (grid.segments[0].last_beat, 1u);
    // The plain end extrapolates 9.9 + 0.5 = 10.4, which would reach into the next segment; the
    // capped end stops at 10.0, where that segment's first bar starts.
    EXPECT_DOUBLE_EQ (grid.bar_end (0), 10.4);
    EXPECT_DOUBLE_EQ (grid.bar_end_capped (0), 10.0);
    EXPECT_DOUBLE_EQ (grid.beat_end (1), 10.0);
    EXPECT_DOUBLE_EQ (grid.segment_end_capped (0), 10.0);

    // The last beat now runs only from 9.9 to 10.0, so 9.95 is halfway through it. Against the
    // uncapped length the fraction would be 0.1.
    const auto p = grid.position_at (9.95);
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ (p->barId, 1);
    EXPECT_EQ (p->beat, 2);
    EXPECT_NEAR (p->frac, 0.5, 1e-12);
}

TEST (GridSegments, FlagsOnlySplitAtBarStarts)
{
    // A flag on the very first beat must not put an empty segment before it.
    const auto first_flagged = make_map ({ 0.0, 0.5, 1.0, 1.5 }, { { 1, 2, 4, { 1, 1 } }, { 3, 2, 4, { 1, 1 } } }, { 1 });
    EXPECT_EQ (Grid (first_flagged).segments.size(), 1u);

    // Beat 2 lies inside the only bar, and a segment cannot begin partway through a bar, so its
    // flag has no effect.
    const auto mid_bar_flag = make_map ({ 0.0, 0.5, 1.0, 1.5 }, { { 1, 4, 4, { 1, 1, 1, 1 } } }, { 2 });
    EXPECT_EQ (Grid (mid_bar_flag).segments.size(), 1u);
}

TEST (GridSegments, GapBetweenSegmentsHasNoPosition)
{
    // Segment one ends at 1.5 + 0.5; segment two starts at 5.0.
    const auto map = make_map ({ 0.0, 0.5, 1.0, 1.5, 5.0, 5.5 }, { { 1, 4, 4, { 1, 1, 1, 1 } }, { 5, 2, 4, { 1, 1 } } }, { 5 });
    const Grid grid (map);
    // 3.0 lies after the first segment's end at 2.0 and before 5.0, so it must not be counted as
    // part of a stretched last beat.
    EXPECT_FALSE (grid.position_at (3.0).has_value());
    const auto p = grid.position_at (5.25);
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ (p->barId, 2);
    EXPECT_EQ (p->beat, 1);
}

TEST (GridMeters, PartialBarAndMeterChange)
{
    // A one-beat pick-up, a 3/4 bar, then a 6/8 bar of two dotted-quarter beats.
    const auto map = make_map ({ 0.0, 0.5, 1.0, 1.5, 2.0, 2.75 },
                               { { 1, 1, 4, { 1 } }, { 2, 3, 4, { 1, 1, 1 } }, { 5, 2, 8, { 3, 3 } } });
    const Grid grid (map);
    EXPECT_DOUBLE_EQ (grid.bar_end (0), 0.5);
    EXPECT_DOUBLE_EQ (grid.bar_end (1), 2.0);
    // The first 6/8 beat (3/8) follows a quarter beat: 0.5 s x 1.5.
    EXPECT_DOUBLE_EQ (grid.beat_length (4), 0.75);
    // The last dotted beat starts at 2.75 and repeats the 0.75 before it.
    EXPECT_DOUBLE_EQ (grid.bar_end (2), 3.5);
    const auto length = grid.bar_length (2);
    EXPECT_EQ (length.num, 6);
    EXPECT_EQ (length.den, 8);

    // 3.0 is 0.25 into a beat of 0.75, hence a third.
    const auto p = grid.position_at (3.0);
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ (p->barId, 3);
    EXPECT_EQ (p->beat, 2);
    EXPECT_NEAR (p->frac, 1.0 / 3.0, 1e-12);
}

TEST (GridNearestBar, EarlierBarWinsATieAndDeltaCComesFromTheEngine)
{
    auto map = make_map ({ 0.0, 0.5, 1.0, 1.5 }, { { 1, 2, 4, { 1, 1 } }, { 3, 2, 4, { 1, 1 } } });
    {
        const Grid grid (map);
        // 0.5 is equally far from the bar starts 0.0 and 1.0, so the earlier bar is given. Without
        // engine parameters it does not count as on the grid.
        const auto halfway = grid.nearest_bar (0.5);
        ASSERT_TRUE (halfway.has_value());
        EXPECT_EQ (halfway->bar_id, 1);
        EXPECT_FALSE (halfway->on_grid);
    }

    struct Case
    {
        const char* params;
        bool within;
    };
    // The time asked for is 0.04 after bar 2. Reading true as 1, or the string as 0.05, would
    // wrongly put it on the grid, so only real numbers may count; the integer 1 is one. The
    // nearest bar is the same in every case, as delta_c affects only on_grid.
    const Case cases[] = {
        { R"({"delta_c": 0.05})", true },
        { R"({"delta_c": 0})", false },
        { R"({"delta_c": true})", false },
        { R"({"delta_c": -1.0})", false },
        { R"({"delta_c": "0.05"})", false },
        { R"({"delta_c": 1})", true },
        { R"({})", false },
    };
    for (const auto& c : cases)
    {
        set_params (map, c.params);
        const Grid grid (map);
        const auto near = grid.nearest_bar (1.04);
        ASSERT_TRUE (near.has_value()) << c.params;
        EXPECT_EQ (near->bar_id, 2) << c.params;
        EXPECT_EQ (near->on_grid, c.within) << c.params;
    }
}

// What nearest_bar gives by its definition: every bar looked at, the first of the nearest kept.
std::optional<Grid::NearestBar> nearest_by_every_bar (const Grid& grid, double seconds)
{
    if (grid.map->bars->empty())
        return std::nullopt;
    // The strict comparison keeps the earlier bar on a tie. With NaN or an infinite time no
    // comparison is true, so the first bar stays, and the lookup under test must do the same.
    std::uint64_t best = 0;
    for (std::uint64_t k = 1; k < grid.map->bars->size(); ++k)
        if (std::abs (grid.bar_start (k) - seconds) < std::abs (grid.bar_start (best) - seconds))
            best = k;
    return Grid::NearestBar { (*grid.map->bars)[best].id, std::abs (grid.bar_start (best) - seconds) <= velmora::delta_c (*grid.map) };
}

// One one-beat bar at each time, in list order.
BeatMap one_beat_bars (const std::vector<double>& starts)
{
    // Bar k holds just beat k, so its start is starts[k] even when the times are not sorted.
    std::vector<BarSpec> bars;
    for (std::size_t i = 0; i < starts.size(); ++i)
        bars.push_back ({ static_cast<std::int64_t> (i) + 1, 1, 4, { 1 } });
    return make_map (starts, bars);
}

TEST (GridNearestBar, GivesWhatLookingAtEveryBarGivesOnTiesAndEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<double> starts;
    };
    const Case cases[] = {
        { "one bar", { 1.0 } },
        { "bars sharing a start", { 0.0, 0.5, 0.5, 1.0, 1.0, 1.0, 2.0, 3.0 } },
        { "far from every bar", { 0.0, 1.0, 2.0 } },
        // Not in time order: the checks refuse such bars, yet the answer stays the scan's.
        { "bars out of order", { 1.0, 0.0, 2.0, 0.5 } },
    };
    // The large times test rounding: near 1e16 doubles are 2 apart, so starts 0.0 and 1.0 come out
    // equally far, and at 1e300 all starts do. The first of the equal bars must then be given.
    const double probes[] = { -inf, -1.0, 0.0, 0.25, 0.5, 0.75, 0.99, 1.0, 1.01, 1.5, 2.5, 3.0, 1e16, 1e300, inf,
                              std::nan ("") };
    for (const auto& c : cases)
    {
        const auto map = one_beat_bars (c.starts);
        const Grid grid (map);
        for (const double t : probes)
        {
            const auto got = grid.nearest_bar (t);
            const auto want = nearest_by_every_bar (grid, t);
            ASSERT_TRUE (got.has_value()) << c.name << " at " << t;
            EXPECT_EQ (got->bar_id, want->bar_id) << c.name << " at " << t;
            EXPECT_EQ (got->on_grid, want->on_grid) << c.name << " at " << t;
        }
    }
}

TEST (GridNearestBar, ReadsAFewBarStartsOfThousands)
{
    std::vector<double> starts;
    // Moving every third start by 0.25 makes the spacing uneven yet keeps the order, so an index
    // computed from a fixed bar length would miss.
    for (int k = 0; k < 4096; ++k)
        starts.push_back (0.5 * k + (k % 3 == 0 ? 0.25 : 0.0));
    const auto map = one_beat_bars (starts);
    const Grid grid (map);
    // The times include one before the first bar, one after the last, and 1023.75, which is a tie
    // between 1023.5 and 1024.0.
    for (const double t : { -1.0, 0.0, 0.6, 777.3, 1023.75, 2047.5, 5000.0 })
    {
        // The counter keeps running across calls, so only the difference counts. It is taken
        // before the reference scan, whose own reads must not enter into it.
        const auto before = velmora::nearest_bar_reads();
        const auto got = grid.nearest_bar (t);
        const auto reads = velmora::nearest_bar_reads() - before;
        // Two searches of 12 steps and the two bars either side of the time.
        EXPECT_LE (reads, 27u) << t;
        EXPECT_EQ (got->bar_id, nearest_by_every_bar (grid, t)->bar_id) << t;
    }
}

TEST (GridRefusals, BrokenBarsAndEmptyMaps)
{
    struct Case
    {
        const char* name;
        BeatMap map;
        const char* message;
    };
    // The first bar asks for beat id 7 where only 1 and 2 exist. The second starts at the last
    // beat but claims two. Both must be refused while the Grid is built.
    const Case cases[] = {
        { "missing first beat", make_map ({ 0.0, 0.5 }, { { 7, 2, 4, { 1, 1 } } }), "Grid: a bar starts at a beat the map does not have." },
        { "runs past the last beat", make_map ({ 0.0, 0.5 }, { { 2, 2, 4, { 1, 1 } } }), "Grid: a bar holds more beats than the map has." },
    };
    for (const auto& c : cases)
    {
        try
        {
            const Grid grid (c.map);
            ADD_FAILURE() << c.name << ": no error";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), c.message) << c.name;
        }
    }

    // Beats without bars: no position, no nearest bar, no segments.
    const auto no_bars = make_map ({ 0.0, 0.5, 1.0 }, {});
    const Grid grid (no_bars);
    EXPECT_TRUE (grid.segments.empty());
    EXPECT_FALSE (grid.position_at (0.6).has_value());
    EXPECT_FALSE (grid.nearest_bar (0.6).has_value());

    // Here the beat and bar lists were never filled in by make_map; building and asking must still
    // work.
    const BeatMap empty;
    EXPECT_FALSE (Grid (empty).position_at (0.0).has_value());

    // A bar whose beat-length list is too short fails the lookup, not the build.
    const auto short_lengths = make_map ({ 0.0, 0.5 }, { { 1, 2, 4, { 1 } } });
    const Grid short_grid (short_lengths);
    // The second beat needs a second length, and the list has only one.
    EXPECT_THROW ((void) short_grid.beat_length (1), std::out_of_range);
}

TEST (GridNoteLength, RatiosStayExact)
{
    // Cross-multiplying keeps whole numbers until one last division: (3 x 4) / (8 x 1) = 12 / 8.
    EXPECT_DOUBLE_EQ (velmora::note_length_ratio ({ 3, 8 }, { 1, 4 }), 1.5);
    EXPECT_DOUBLE_EQ (velmora::note_length_ratio ({ 1, 3 }, { 2, 3 }), 0.5);
    // Cross products beyond 64 bits fall back to the two quotients.
    EXPECT_DOUBLE_EQ (velmora::note_length_ratio ({ INT64_MAX, 2 }, { INT64_MAX, 4 }), 2.0);
    EXPECT_DOUBLE_EQ ((velmora::NoteLength { 3, 8 }).quarters(), 1.5);
}

} // namespace
