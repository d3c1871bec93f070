/*
 * Checks that bar_spans gives one span per bar, with its times, beats and segment start, and none
 * for an empty map.
 */
#include "core/grid/bar_spans.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

namespace
{

TEST (BarSpans, OneSpanPerBarMarkingWhereANewSegmentStarts)
{
    // Four beats of 0.5 from 0.5 end at 2.5, three more at 4.0; the gap of 1.0 then starts the
    // last bar at 5.0.
    const auto map = velmora::test::build_map ({ {}, { .beats = 3, .num = 3 }, { .starts_segment = true, .gap_before = 1.0 } }, 0.5, 0.5);
    const auto spans = velmora::bar_spans (map);
    ASSERT_EQ (spans.size(), 3u);
    EXPECT_EQ (spans[0].start, 0.5);
    EXPECT_EQ (spans[0].end, 2.5);
    EXPECT_EQ (spans[1].firstBeat, 4u);
    EXPECT_EQ (spans[1].beatCount, 3u);
    EXPECT_EQ (spans[1].end, 4.0) << "a segment's last bar ends after its last beat";
    EXPECT_FALSE (spans[1].startsSegment);
    EXPECT_TRUE (spans[2].startsSegment);
    EXPECT_EQ (spans[2].start, 5.0);
    EXPECT_TRUE (velmora::bar_spans (velmora::test::build_map ({}, 0.0, 0.5)).empty());
}

} // namespace
