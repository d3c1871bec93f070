/*
 * Checks the waveform summary: how samples become levels of minimum and maximum bytes, and how
 * column_range reads a time range back from them. The finest level has 16 frames per column and
 * each further level is four times coarser. Reading picks a level by how many frames one output
 * column holds. The inputs are flat signals or lone spikes, so a wrong level, column or rounding
 * changes an expected byte.
 */
#include "core/waveform/waveform_mips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using velmora::WaveformMips;

constexpr float nan_sample = std::numeric_limits<float>::quiet_NaN();

struct BuildCase
{
    const char* name;
    std::vector<float> samples;
    std::uint32_t channels;
    std::uint32_t rate;
    std::vector<std::size_t> columns;        ///< column count of each level, finest first
    std::vector<std::int8_t> mins, maxs;     ///< the finest level, when given
};

std::vector<float> filled (std::size_t n, float value)
{
    return std::vector<float> (n, value);
}

std::vector<float> quiet_then (std::size_t quiet, std::size_t loud, float value)
{
    std::vector<float> x (quiet, 0.0f);
    x.insert (x.end(), loud, value);
    return x;
}

TEST (WaveformBuild, LevelsAndBytesFollowTheSamples)
{
    // A minimum is scaled by 127 and rounded down, a maximum rounded up, so 0.5 gives 63 and 64.
    // Channels are averaged first: the frames (1, 0) and (0, 0.5) give 0.5 and 0.25, hence 64 and
    // 31, and the odd fifth sample is dropped. A coarser level is added while the last one has
    // more than 512 columns: 8192 frames give 512 and stop, 8193 give 513 and then 129, the last
    // one partly filled.
    const BuildCase cases[] = {
        { "no channels", filled (64, 0.5f), 0, 44100, {}, {}, {} },
        { "rate 0", filled (64, 0.5f), 1, 0, {}, {}, {} },
        { "no whole frame", filled (1, 0.5f), 2, 44100, {}, {}, {} },
        // The second column holds only frames 16 to 19; a padded column would reach down to 0.
        { "20 mono frames", quiet_then (16, 4, 0.5f), 1, 44100, { 2 }, { 0, 63 }, { 0, 64 } },
        { "8192 frames", filled (8192, 0.0f), 1, 44100, { 512 }, {}, {} },
        { "8193 frames", filled (8193, 0.0f), 1, 44100, { 513, 129 }, {}, {} },
        { "full scale", { 1.0f, -1.0f }, 1, 44100, { 1 }, { -127 }, { 127 } },
        { "beyond full scale", { 2.5f, -3.0f }, 1, 44100, { 1 }, { -127 }, { 127 } },
        { "rounded outwards", filled (16, 0.001f), 1, 44100, { 1 }, { 0 }, { 1 } },
        { "opposite channels", { 1.0f, -1.0f, 1.0f, -1.0f }, 2, 44100, { 1 }, { 0 }, { 0 } },
        { "mean of channels", { 1.0f, 0.0f, 0.0f, 0.5f, 1.0f }, 2, 44100, { 1 }, { 31 }, { 64 } },
        { "not a number", { nan_sample, nan_sample }, 1, 44100, { 1 }, { 0 }, { 0 } },
    };
    for (const auto& c : cases)
    {
        const WaveformMips w (c.samples, c.channels, c.rate);
        EXPECT_EQ (w.sample_rate, c.rate) << c.name;
        ASSERT_EQ (w.levels.size(), c.columns.size()) << c.name;
        std::uint64_t frames_per_column = WaveformMips::finest_frames_per_column;
        for (std::size_t i = 0; i < c.columns.size(); ++i)
        {
            EXPECT_EQ (w.levels[i].frames_per_column, frames_per_column) << c.name << ", level " << i;
            EXPECT_EQ (w.levels[i].mins.size(), c.columns[i]) << c.name << ", level " << i;
            EXPECT_EQ (w.levels[i].maxs.size(), c.columns[i]) << c.name << ", level " << i;
            frames_per_column *= WaveformMips::level_factor;
        }
        // Cases with empty mins check only the level sizes.
        if (! c.mins.empty())
        {
            EXPECT_EQ (w.levels[0].mins, c.mins) << c.name;
            EXPECT_EQ (w.levels[0].maxs, c.maxs) << c.name;
        }
        // Refused input counts no frames, though the given rate is still stored.
        if (c.columns.empty())
        {
            EXPECT_EQ (w.frames, 0u) << c.name;
        }
    }
}

TEST (WaveformBuild, ACoarserColumnTakesTheExtremesOfItsFourFinerColumns)
{
    std::vector<float> x (8193, 0.0f);
    x[100] = 0.5f;   // finest column 6, coarse column 1
    x[200] = -0.25f; // finest column 12, coarse column 3
    x[8192] = 1.0f;  // the lone last column
    const WaveformMips w (x, 1, 44100);
    ASSERT_EQ (w.levels.size(), 2u);
    const auto& coarse = w.levels[1];
    EXPECT_EQ (coarse.maxs[0], 0);
    EXPECT_EQ (coarse.maxs[1], 64);
    EXPECT_EQ (coarse.mins[1], 0);
    // -0.25 * 127 = -31.75, rounded down.
    EXPECT_EQ (coarse.mins[3], -32);
    EXPECT_EQ (coarse.maxs[128], 127);
    // Coarse column 128 has a single finer column holding a single frame. Its minimum is that
    // frame's 127; padding with silence would make it 0.
    EXPECT_EQ (coarse.mins[128], 127);
}

struct Columns
{
    std::vector<std::int8_t> mins, maxs;
};

Columns read (const WaveformMips& w, double t0, double span, int count)
{
    // 55 is a value no test here expects, so a column that column_range leaves unwritten shows up.
    Columns c { std::vector<std::int8_t> (static_cast<std::size_t> (count), 55),
                std::vector<std::int8_t> (static_cast<std::size_t> (count), 55) };
    w.column_range (t0, span, count, c.mins, c.maxs);
    return c;
}

bool all_empty (const Columns& c)
{
    // An empty column has its minimum above its maximum, which audio cannot give; silence reads as
    // 0 and 0.
    for (std::size_t i = 0; i < c.mins.size(); ++i)
        if (c.mins[i] != 1 || c.maxs[i] != -1)
            return false;
    return true;
}

// At 1024 Hz a finest column lasts 1/64 s; 131072 frames give levels of 16, 64 and 256 frames.
constexpr std::uint32_t view_rate = 1024;

TEST (WaveformColumns, TheLevelChangesWhereAnOutputColumnHoldsTheNextLevelsColumn)
{
    // One output column starting a quarter of a coarse column in: the finer level reads exactly
    // the output column's frames, the coarser one whole coarse columns around it, so a lone
    // spike outside the output column shows which level was read.
    struct Case { const char* name; double frames_per_output; double t0_frames; std::size_t spike; bool seen; };
    // From frame 16, an output column of 63.5 frames reads finest columns 1 to 4, frames 16 to 79,
    // and misses the spike at 100. With 64 frames it reads second-level columns 0 and 1, frames 0
    // to 127, and so finds spikes at 5 and at 100. From frame 64 the same happens one level up:
    // 255 frames reach up to 319, 256 take in frames 0 to 511.
    const Case cases[] = {
        { "just below 64: finest", 63.5, 16.0, 100, false },
        { "64: second level", 64.0, 16.0, 100, true },
        { "64: second level, before", 64.0, 16.0, 5, true },
        { "just below 256: second level", 255.0, 64.0, 400, false },
        { "256: third level", 256.0, 64.0, 400, true },
        { "256: third level, before", 256.0, 64.0, 10, true },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x (131072, 0.0f);
        x[c.spike] = 0.5f;
        const WaveformMips w (x, 1, view_rate);
        ASSERT_EQ (w.levels.size(), 3u);
        // The rate is a power of two, so these divisions are exact and the range starts on the
        // very frame the case names.
        const auto got = read (w, c.t0_frames / view_rate, c.frames_per_output / view_rate, 1);
        EXPECT_EQ (got.mins[0], 0) << c.name;
        EXPECT_EQ (got.maxs[0], c.seen ? 64 : 0) << c.name;
    }
}

TEST (WaveformColumns, RangesWithoutAudioOrWithBadTimesLeaveEveryColumnEmpty)
{
    const WaveformMips w (std::vector<float> (view_rate, 0.5f), 1, view_rate); // one second
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double huge = std::numeric_limits<double>::max();
    struct Case { const char* name; double t0, span; };
    // The last case is finite, yet the largest double times the rate overflows to infinity, so
    // checking the arguments alone is not enough. An infinite span stays empty even though it
    // would cover the song.
    const Case cases[] = {
        { "before the song", -2.0, 1.0 },        { "after the song", 1.5, 1.0 },
        { "span 0", 0.0, 0.0 },                  { "negative span", 0.5, -1.0 },
        { "span not a number", 0.0, nan },       { "infinite span", 0.0, inf },
        { "start not a number", nan, 1.0 },      { "infinite start", inf, 1.0 },
        { "start minus infinity", -inf, 1.0 },   { "start far after", 1e300, 1.0 },
        { "start far before", -1e300, 1.0 },     { "index overflow", 0.0, huge },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (all_empty (read (w, c.t0, c.span, 8))) << c.name;

    // Without samples there is no level to read from, and the columns must still be written as
    // empty.
    const WaveformMips none (std::vector<float> {}, 1, view_rate);
    EXPECT_TRUE (all_empty (read (none, 0.0, 1.0, 8)));
}

TEST (WaveformColumns, APartlyCoveredLevelColumnIsStillRead)
{
    const WaveformMips w (std::vector<float> (view_rate, 0.5f), 1, view_rate);
    // A quarter of the first column, and a range from inside the last column past the end.
    for (const double t0 : { 8.0 / view_rate, 1.0 - 8.0 / view_rate })
    {
        const auto got = read (w, t0, 4.0 / view_rate, 1);
        EXPECT_EQ (got.mins[0], 63) << t0;
        EXPECT_EQ (got.maxs[0], 64) << t0;
    }
    // Each output column is 512 frames wide. The first starts at frame 1016 and still holds the
    // last 8 frames; the second starts at 1528, past the end at 1024, and is empty.
    const auto past_end = read (w, 1.0 - 8.0 / view_rate, 1.0, 2);
    EXPECT_EQ (past_end.maxs[0], 64);
    EXPECT_EQ (past_end.mins[1], 1);
    EXPECT_EQ (past_end.maxs[1], -1);
}

} // namespace
