/*
 * Checks the lane vocabulary and the params stored with lanes: which names are standard, how the
 * built-in params look as JSON, how a single param is read back with a fallback, and how lanes are
 * cut down to named ones. Two tests run tables of cases and print the case name on a failure; the
 * others build one value and check its members. Stored params are parsed from JSON text, so whole
 * numbers, fractions and wrong kinds reach the readers as they would from a document.
 */
#include "core/hits/lane_names.h"
#include "core/hits/lanes_of.h"
#include "core/hits/stored_lane_params.h"
#include "core/lanes/lane_params.h"

#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using velmora::Json;

// Names match by exact case: "kick" is standard and "Kick" is not. A name outside the standard
// set, the empty one included, comes back unchanged as its hit name, while the full mix "all" is
// standard and shows as "Hit".
TEST (LaneNames, StandardLanesAndTheirHitNames)
{
    struct Case
    {
        const char* name;
        bool standard;
        const char* hit_name;
    };
    const Case cases[] = {
        { "kick", true, "Kick" }, { "snare", true, "Snare" }, { "hihat", true, "Hi-hat" }, { "bass", true, "Bass" },
        { "all", true, "Hit" },   { "tom", false, "tom" },    { "Kick", false, "Kick" },  { "", false, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::is_standard_lane (c.name), c.standard) << c.name;
        EXPECT_EQ (velmora::hit_lane_name (c.name), c.hit_name) << c.name;
    }
}

TEST (LaneParamsJson, HoldsTheSetInFieldOrderWithItsNumberKinds)
{
    const Json json = velmora::LaneParams {}.to_json();
    ASSERT_EQ (json.kind(), Json::Kind::object);
    const auto& members = json.as_object();
    const std::vector<std::string> keys {
        "paramsId",       "min_gap",        "min_gap_low",   "ring_attack",  "ref_rank",          "ref_share",     "ref_floor",
        "thr_abs",        "peak_window",    "thr_peak_kick", "thr_peak_snare", "thr_peak_hihat", "thr_peak_bass", "thr_peak_all",
        "pre_avg",        "post_avg",       "thr_rel",       "snare_over_kick", "snare_floor",   "thr_mix",       "phase_tol",
        "pattern_reach",  "pattern_min",    "ungridded_novelty", "run_gap",  "run_min_hits",      "same_hit",      "default_level",
    };
    // The loop indexes members by the positions of keys, so a different size has to stop the test
    // here.
    ASSERT_EQ (members.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ (members[i].first, keys[i]) << i;
        // The kind counts apart from the value: ref_rank 15 must be a whole number, while
        // peak_window 2.0 must be a fraction although nothing follows its decimal point.
        const bool whole = keys[i] == "ref_rank" || keys[i] == "pattern_reach" || keys[i] == "pattern_min" || keys[i] == "run_min_hits";
        const auto expected = i == 0 ? Json::Kind::text : whole ? Json::Kind::whole : Json::Kind::fraction;
        EXPECT_EQ (members[i].second.kind(), expected) << keys[i];
    }
    // The full text also pins the values, the spacing and the number format, such as 2.0 keeping
    // its decimal point and 15 having none.
    EXPECT_EQ (json.dump(),
               R"({"paramsId": "lanes-3", "min_gap": 0.04, "min_gap_low": 0.1, "ring_attack": 0.5, "ref_rank": 15, )"
               R"("ref_share": 0.1, "ref_floor": 0.25, "thr_abs": 0.05, "peak_window": 2.0, "thr_peak_kick": 0.5, )"
               R"("thr_peak_snare": 0.5, "thr_peak_hihat": 0.25, "thr_peak_bass": 0.4, "thr_peak_all": 0.1, )"
               R"("pre_avg": 0.2, "post_avg": 0.1, "thr_rel": 1.5, "snare_over_kick": 0.9, "snare_floor": 0.1, )"
               R"("thr_mix": 0.03, "phase_tol": 0.0625, "pattern_reach": 4, "pattern_min": 3, "ungridded_novelty": 0.5, )"
               R"("run_gap": 0.2, "run_min_hits": 3, "same_hit": 0.03, "default_level": 0.5})");
}

TEST (StoredLaneParams, ReadsNumbersOrFallsBack)
{
    struct Case
    {
        const char* name;
        std::string params; ///< the lanes' params as JSON text
        double expected;    ///< default_hit_level
    };
    // Whole numbers and fractions are both read, but text, true, null and lists are not converted
    // and give the fallback 0.5. A 1 followed by 400 zeros is beyond the largest double, about
    // 1.8e308, so it falls back as well.
    const Case cases[] = {
        { "decimal", R"({"default_level": 0.3})", 0.3 },
        { "whole number", R"({"default_level": 1})", 1.0 },
        { "first member of the name", R"({"default_level": 0.25, "x": 1})", 0.25 },
        { "missing", R"({"same_hit": 0.03})", 0.5 },
        { "text", R"({"default_level": "0.3"})", 0.5 },
        { "null member", R"({"default_level": null})", 0.5 },
        { "list", R"({"default_level": [0.3]})", 0.5 },
        { "true", R"({"default_level": true})", 0.5 },
        { "params null", "null", 0.5 },
        { "params a list", "[0.3]", 0.5 },
        { "big whole beyond a double", R"({"default_level": 1)" + std::string (400, '0') + "}", 0.5 },
    };
    for (const auto& c : cases)
    {
        velmora::Lanes lanes;
        lanes.params = Json::parse (c.params, 65);
        EXPECT_EQ (velmora::default_hit_level (lanes), c.expected) << c.name;
    }

    velmora::Lanes lanes;
    // 1e20 is outside the 64-bit integer range but fits a double, so it is read, unlike the
    // 401-digit min_gap. The fallback 7.0 equals none of the built-in values asked for (0.03, 0.04
    // and 15), which shows that the caller's fallback is returned and not the built-in param.
    lanes.params = Json::parse (R"({"same_hit": 100000000000000000000, "min_gap": 1)" + std::string (400, '0') + "}", 65);
    EXPECT_EQ (velmora::lane_param (lanes, "same_hit", 7.0), 1e20);
    EXPECT_EQ (velmora::lane_param (lanes, "min_gap", 7.0), 7.0);
    EXPECT_EQ (velmora::lane_param (lanes, "ref_rank", 7.0), 7.0);
}

TEST (LanesOf, KeepsOnlyTheNamedLanesAndTheirRuns)
{
    using hit_test::lane;
    using hit_test::run;
    velmora::Lanes source = hit_test::lanes ({ lane ("kick", { 1.0 }, 0.5), lane ("snare", { 2.0, 2.05, 2.1 }, 0.5), lane ("all", { 1.0 }, 0.5) },
                                             { run ("kick", 1.0, 1.0, 1, 0.5), run ("snare", 2.0, 2.1, 3, 0.5) });
    // These params differ from the built-in ones, so the equality below proves that the stored
    // params are carried over and not rebuilt from defaults.
    source.params = Json::parse (R"({"default_level": 0.3})", 65);
    source.extras.emplace_back ("kept", Json (true));

    const velmora::Lanes snare = velmora::lanes_of (source, { "snare" });
    EXPECT_EQ (snare.paramsId, source.paramsId);
    EXPECT_EQ (snare.params, source.params);
    ASSERT_EQ (snare.hits.size(), 1u);
    EXPECT_EQ (snare.hits[0].name, "snare");
    EXPECT_EQ (snare.hits[0].t, source.hits[1].t);
    ASSERT_EQ (snare.runs.size(), 1u);
    EXPECT_EQ (snare.runs[0].lane, "snare");
    // The source's "kept" member does not come along, unlike paramsId and params.
    EXPECT_TRUE (snare.extras.empty());

    const velmora::Lanes two = velmora::lanes_of (source, { "all", "kick" });
    ASSERT_EQ (two.hits.size(), 2u);
    EXPECT_EQ (two.hits[0].name, "kick"); // stored order, not the order of the names
    EXPECT_EQ (two.hits[1].name, "all");
    // Only the kick run is left to keep, since "all" has a hit but no run in the source.
    EXPECT_EQ (two.runs.size(), 1u);

    // An empty list of names selects nothing; it does not mean every lane.
    const velmora::Lanes none = velmora::lanes_of (source, {});
    EXPECT_TRUE (none.hits.empty());
    EXPECT_TRUE (none.runs.empty());
    EXPECT_EQ (none.paramsId, source.paramsId);

    // Lanes that carry no paramsId and no params must stay that way: the cut may not fill in
    // built-in values.
    velmora::Lanes absent;
    absent.params = Json();
    const velmora::Lanes still_absent = velmora::lanes_of (absent, { "kick" });
    EXPECT_FALSE (still_absent.paramsId);
    EXPECT_EQ (still_absent.params, Json());
}

} // namespace
