// Looking up a curve's value and a lane by name.

#include "record_json.h"

#include "core/beatmap/curve.h"
#include "core/beatmap/lanes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

// Pairs the times with the bytes packed by binary_field. The lists may differ in length or be
// empty, which several rows below rely on.
velmora::Curve curve_of (std::vector<double> times, std::vector<std::uint8_t> bytes)
{
    velmora::Curve curve;
    curve.t = std::move (times);
    curve.v = beatmap_test::binary_field (bytes);
    return curve;
}

TEST (CurveValueAt, ReadsALineThroughThePoints)
{
    struct Case
    {
        const char* name;
        std::vector<double> t;
        std::vector<std::uint8_t> v;
        double at;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A byte b stands for b / 255, so 51 gives 0.2, 102 gives 0.4 and 255 gives 1. At 1.5 the line
    // is half way from 1.0 down to 0.2, hence 0.6. Outside the points the nearest end value holds,
    // and a point counts only when it has both a time and a byte.
    const Case cases[] = {
        { "before the first point", { 0, 1, 2 }, { 0, 255, 51 }, -1.0, 0.0 },
        { "on the first point", { 0, 1, 2 }, { 0, 255, 51 }, 0.0, 0.0 },
        { "half way up", { 0, 1, 2 }, { 0, 255, 51 }, 0.5, 0.5 },
        { "half way down", { 0, 1, 2 }, { 0, 255, 51 }, 1.5, 0.6 },
        { "on an inner point", { 0, 1, 2 }, { 0, 255, 51 }, 1.0, 1.0 },
        { "on the last point", { 0, 1, 2 }, { 0, 255, 51 }, 2.0, 0.2 },
        { "after the last point", { 0, 1, 2 }, { 0, 255, 51 }, 7.0, 0.2 },
        { "more times than bytes: two points used", { 0, 1, 2 }, { 0, 255 }, 7.0, 1.0 },
        { "more bytes than times", { 0, 1 }, { 0, 255, 51 }, 7.0, 1.0 },
        { "empty curve", {}, {}, 3.0, 0.0 },
        { "times but no bytes", { 0, 1 }, {}, 0.5, 0.0 },
        { "one point", { 4 }, { 102 }, 9.0, 0.4 },
        { "two points at one time: the later one holds from there", { 0, 1, 1, 2 }, { 0, 255, 0, 0 }, 1.0, 0.0 },
        { "two points at one time: the earlier one is reached from before", { 0, 1, 1, 2 }, { 0, 255, 0, 0 }, 0.5, 0.5 },
        { "a time of NaN gives the first value", { 0, 1 }, { 51, 255 }, nan, 0.2 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (velmora::curve_value_at (curve_of (c.t, c.v), c.at), c.expected) << c.name;
}

TEST (LanesFind, FirstLaneOfTheExactName)
{
    velmora::Lanes lanes;
    EXPECT_EQ (lanes.find ("kick"), nullptr) << "default record";

    lanes.paramsId = "p";
    lanes.hits.resize (3);
    lanes.hits[0].name = "snare";
    lanes.hits[1].name = "kick";
    lanes.hits[2].name = "kick";
    // The address is compared because two lanes bear the name "kick" and the earlier one must be
    // returned.
    EXPECT_EQ (lanes.find ("kick"), &lanes.hits[1]);
    EXPECT_EQ (lanes.find ("snare"), &lanes.hits[0]);
    // Case and full length both count, so neither "Kick" nor the prefix "kic" matches, and no lane
    // here has an empty name.
    EXPECT_EQ (lanes.find ("Kick"), nullptr);
    EXPECT_EQ (lanes.find ("kic"), nullptr);
    EXPECT_EQ (lanes.find (""), nullptr);
}

} // namespace
