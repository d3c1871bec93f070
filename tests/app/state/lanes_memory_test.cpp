// Taking in a saved state of many hit lanes holds, at its most, a small multiple of what the map
// it makes keeps: the lanes are made one at a time as their record is read, not from a tree of
// the whole record (a tree of an empty lane is over 400 bytes, the lane itself 120).

#include "app/state/SongContainer.h"
#include "app/state/UiBlock.h"
#include "tests/app/state/state_map.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/hostile_state.h"

#include <gtest/gtest.h>

namespace
{

/** n lanes without hits, named by their number, as a hit picker may leave them. */
velmora::Lanes emptyLanes (std::size_t n)
{
    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    lanes.hits.resize (n);
    for (std::size_t k = 0; k < n; ++k)
        lanes.hits[k].name = std::to_string (k);
    return lanes;
}

TEST (StateLanesMemory, ReadingManyLanesHoldsAtMostTwoAndAHalfTimesWhatTheMapKeeps)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
    for (const std::size_t n : { std::size_t (20'000), std::size_t (100'000) })
    {
        auto map = velmora::test::state_map();
        map.lanes = std::make_shared<const velmora::Lanes> (emptyLanes (n));
        const auto chunk = velmora::test::state_chunk (velmora::test::state_texts (map));
        const std::span<const std::uint8_t> part (chunk.data(), vm_app::songStateLength (chunk.data(), chunk.size()));

        std::int64_t kept = 0;
        std::int64_t most = 0;
        {
            const velmora::test::OwnHeapCount count;
            const auto read = vm_app::readSongContainer (part);
            kept = count.now();
            most = count.most();
            ASSERT_EQ (read.lanes->hits.size(), n);
            EXPECT_EQ (read.lanes->hits.back().name, std::to_string (n - 1));
        }
        // The lanes' storage grows by doubling, so the old block and the new one stand side by
        // side once: one and a half times what is kept at the end; the record's text, a third of
        // what its lanes keep, and the tree of one lane come beside it. A tree of the whole record
        // took four times what the map keeps.
        EXPECT_LE (2 * most, 5 * kept) << n << " lanes: " << kept << " bytes kept, " << most << " at the most";
    }
}

} // namespace
