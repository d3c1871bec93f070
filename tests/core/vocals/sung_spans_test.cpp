/*
 * Checks how sung passages become spans and how a span's start and end become edges with a time
 * and a silence. Distances are measured in bars, so the bar length passed in sets the limits, and
 * the beats passed in decide where an edge snaps.
 */
#include "core/beatmap/vocals.h"
#include "core/vocals/sung_spans.h"

#include <gtest/gtest.h>

namespace
{

std::vector<velmora::VocalPassage> passages (std::initializer_list<std::pair<double, double>> spans)
{
    std::vector<velmora::VocalPassage> out;
    for (const auto& [t0, t1] : spans)
        out.push_back ({ t0, t1, {} });
    return out;
}

TEST (SungSpans, PassagesUnderFourBarsApartJoinAndEdgesNeedLongSilences)
{
    // A 2 s bar: joined under 8 s apart, an edge after at least 8 s of silence, spans of at least 4 s.
    const auto joined = velmora::sung_spans (passages ({ { 10.0, 14.0 }, { 21.0, 25.0 } }), 2.0, 0.0, 60.0, {});
    // The gap is 21 - 14 = 7 s, so one span runs from 10 to 25 and its end has 60 - 25 = 35 s of
    // silence.
    ASSERT_EQ (joined.size(), 2u);
    EXPECT_TRUE (joined[0].entry);
    EXPECT_EQ (joined[0].time, 10.0);
    EXPECT_EQ (joined[1].time, 25.0);
    EXPECT_EQ (joined[1].silence, 35.0);

    // A gap of exactly 8 s no longer joins, yet is long enough for an edge.
    const auto apart = velmora::sung_spans (passages ({ { 10.0, 14.0 }, { 22.0, 25.0 } }), 2.0, 0.0, 60.0, {});
    ASSERT_EQ (apart.size(), 2u) << "the second span, under 4 s, gives no edge";
    EXPECT_EQ (apart[0].span, 0u);
    EXPECT_TRUE (apart[0].entry);
    EXPECT_EQ (apart[1].silence, 8.0) << "8 s of silence from the first span's end";
    EXPECT_TRUE (velmora::sung_spans ({}, 2.0, 0.0, 60.0, {}).empty());
    EXPECT_TRUE (velmora::sung_spans (passages ({ { 10.0, 14.0 } }), 0.0, 0.0, 60.0, {}).empty());
}

TEST (SungSpans, AnEdgeHalfWayBetweenTwoBeatsSnapsToTheEarlier)
{
    // The entry's time moves to a beat, while at keeps the unsnapped 10.25.
    const auto edges = velmora::sung_spans (passages ({ { 10.25, 20.0 } }), 2.0, 0.0, 60.0, { 10.0, 10.5, 20.0 });
    ASSERT_EQ (edges.size(), 2u);
    EXPECT_EQ (edges[0].time, 10.0);
    EXPECT_EQ (edges[0].at, 10.25);
}

} // namespace
