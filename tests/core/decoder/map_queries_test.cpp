/*
 * Checks three questions asked of a beat map: which confidence threshold applies, which bars fall
 * under it, and which constraints came from the relevel step. The first two share map_of, which
 * builds a map with just engine parameters and bars; the threshold found in the parameters decides
 * what uncertain_bars flags. The third works on a plain list of constraints and needs no map.
 */
#include "core/decoder/map_queries.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

velmora::Constraint constraint (std::int64_t id, const char* kind, const char* origin, std::optional<std::string> step)
{
    velmora::Constraint c;
    c.id = id;
    c.kind = kind;
    c.origin = origin;
    c.status = "ok";
    c.step = std::move (step);
    return c;
}

velmora::BeatMap map_of (const std::string& params, const std::vector<double>& confidences)
{
    velmora::BeatMap map;
    auto engine = std::make_shared<velmora::Engine>();
    engine->params = velmora::Json::parse (params, 65);
    map.engine = engine;
    auto bars = std::make_shared<std::vector<velmora::Bar>>();
    for (const double conf : confidences)
    {
        velmora::Bar bar;
        // The size is read before the bar is added, so ids count up from 1.
        bar.id = static_cast<std::int64_t> (bars->size()) + 1;
        bar.conf = conf;
        bars->push_back (bar);
    }
    map.bars = bars;
    return map;
}

TEST (MapQueries, FlagThresholdComesFromAFullDecodersSet)
{
    // 10^400 is past the largest double, about 1.8e308, so it cannot serve as a threshold and 0.6
    // applies.
    const std::string big = "1" + std::string (400, '0');
    struct Case
    {
        const char* name;
        std::string params;
        std::optional<double> threshold;
    };
    // The decoder must be the text "full" before theta_flag counts; otherwise the result is
    // nullopt. With a full decoder, a theta_flag that is absent or not a usable number gives 0.6.
    const Case cases[] = {
        { "stored set", R"({"decoder": "full", "theta_flag": 0.58})", 0.58 },
        { "whole number", R"({"decoder": "full", "theta_flag": 1})", 1.0 },
        { "big whole number", R"({"decoder": "full", "theta_flag": 100000000000000000000})", 1e20 },
        { "beyond the doubles", R"({"decoder": "full", "theta_flag": )" + big + "}", 0.6 },
        { "text", R"({"decoder": "full", "theta_flag": "0.58"})", 0.6 },
        { "true", R"({"decoder": "full", "theta_flag": true})", 0.6 },
        { "missing", R"({"decoder": "full"})", 0.6 },
        { "a Stage A set", R"({"decoder": "stage-a", "theta_flag": 0.58})", std::nullopt },
        { "an older analysis", R"({"theta_flag": 0.58})", std::nullopt },
        { "decoder not text", R"({"decoder": 1, "theta_flag": 0.58})", std::nullopt },
        { "no parameters", R"({})", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::flag_threshold (map_of (c.params, {})), c.threshold) << c.name;
}

TEST (MapQueries, UncertainBarsLieStrictlyBelowTheThreshold)
{
    // The result holds one 0 or 1 per bar, in bar order; 0.58 equals the threshold and stays
    // unflagged.
    EXPECT_EQ (velmora::uncertain_bars (map_of (R"({"decoder": "full", "theta_flag": 0.58})", { 0.57, 0.58, 0.59, 0.0 })),
               (std::vector<std::uint8_t> { 1, 0, 0, 1 }));
    // Text falls back to 0.6, which lies between these two confidences.
    EXPECT_EQ (velmora::uncertain_bars (map_of (R"({"decoder": "full", "theta_flag": "x"})", { 0.59, 0.61 })),
               (std::vector<std::uint8_t> { 1, 0 }));
    // Without the bar decoder nothing is flagged, whatever the confidences.
    EXPECT_EQ (velmora::uncertain_bars (map_of (R"({"theta_flag": 0.58})", { 0.0, 0.1 })),
               (std::vector<std::uint8_t> { 0, 0 }));
    EXPECT_TRUE (velmora::uncertain_bars (map_of (R"({"decoder": "full"})", {})).empty());
}

TEST (MapQueries, RelevelRangesAreTheRelevelPassesTempoRanges)
{
    // Ids 2 to 5 miss at least one of the three conditions: kind TempoRange, origin engine, step
    // relevel. Ids 1 and 6 meet them and keep their order.
    const std::vector<velmora::Constraint> constraints {
        constraint (1, "TempoRange", "engine", "relevel"),
        constraint (2, "TempoRange", "engine", "regrid"),
        constraint (3, "TempoRange", "user", std::nullopt),
        constraint (4, "PinBeat", "engine", "relevel"),
        constraint (5, "TempoRange", "engine", std::nullopt),
        constraint (6, "TempoRange", "engine", "relevel"),
    };
    std::vector<std::int64_t> ids;
    for (const auto& c : velmora::relevel_ranges (constraints))
        ids.push_back (c.id);
    EXPECT_EQ (ids, (std::vector<std::int64_t> { 1, 6 }));
    EXPECT_TRUE (velmora::relevel_ranges ({}).empty());
}

} // namespace
