// A saved state whose map holds hit lanes by the thousand, through the plug-in's processor: every
// lane gets its own hits at each sensitivity, and taking the state in and changing the sensitivity
// cost what the lanes are, not their square.

#include "tests/app/state/processor_fixture.h"
#include "tests/support/dense_map.h"
#include "tests/support/hostile_state.h"
#include "tests/support/many_lanes.h"

#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"

namespace
{

using velmora::test::pump_until;
using ManyLanes = velmora::test::StateProcessor;

std::vector<std::uint8_t> chunkWithLanes (std::size_t lanes)
{
    auto map = velmora::test::dense_map (60.0);
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::many_lanes (lanes));
    return velmora::test::state_chunk (velmora::test::state_texts (map));
}

/** Processor seconds to take in the chunk and then change the sensitivity twice. */
double takeInAndRepick (vm_app::Processor& p, const std::vector<std::uint8_t>& chunk)
{
    const double start = velmora::test::process_cpu_seconds();
    p.setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    EXPECT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr || ! p.openError().empty(); })) << p.openError();
    p.setSensitivity (0.5);
    p.setSensitivity (0.1);
    return velmora::test::process_cpu_seconds() - start;
}

TEST_F (ManyLanes, EveryLaneKeepsItsOwnHitsAtEachSensitivity)
{
    auto& p = make (true);
    constexpr std::size_t lanes = 3000;
    const auto chunk = chunkWithLanes (lanes);
    p.setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr || ! p.openError().empty(); })) << p.openError();
    ASSERT_NE (p.currentSong().first, nullptr) << p.openError();
    ASSERT_EQ (p.editorModel().view->lanes.size(), lanes);

    for (const double level : { 0.5, 0.1, 0.95, 0.25 })
    {
        p.setSensitivity (level);
        for (std::size_t k = 0; k < lanes; ++k)
            ASSERT_EQ (p.editorModel().shown_hit_count (k), velmora::test::many_lanes_kept (k, level))
                << "lane " << velmora::test::many_lanes_name (k) << " at " << level;
    }
}

TEST_F (ManyLanes, FourTimesTheLanesCostAboutFourTimesTheWork)
{
    // The same work on n lanes and on 4n, each in a fresh plug-in: a name looked up among the
    // lanes for each lane would make the larger sixteen times the dearer.
    constexpr std::size_t n = 4000;
    const auto small = chunkWithLanes (n);
    const auto large = chunkWithLanes (4 * n);
    double smallCost = 0.0;
    {
        auto& p = make (true);
        smallCost = takeInAndRepick (p, small);
        ASSERT_NE (p.currentSong().first, nullptr) << p.openError();
    }
    auto& p = make (true);
    const double largeCost = takeInAndRepick (p, large);
    ASSERT_NE (p.currentSong().first, nullptr) << p.openError();
    EXPECT_LT (largeCost / smallCost, velmora::test::linear_growth_limit)
        << smallCost << " s of processor time for " << n << " lanes, " << largeCost << " s for " << 4 * n;
}

} // namespace
