/*
 * Checks the reader that turns a parsed velmora.lanes document into named lists of hit times and
 * strengths. Most checks go from JSON text through Json::parse to read_lanes_file, and the result
 * is flattened by summary() so that a table row can hold it as one string. A refusal arrives as
 * std::invalid_argument, whose message is compared word for word. The last test calls
 * read_lane_numbers directly, the step that reads one list of one lane.
 */
#include "core/hits/lanes_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::Json;
using velmora::LaneFileHits;

// The argument is pasted in as it stands and must be one complete JSON value. It need not be an
// object: "[]" builds the document whose lanes are a list.
std::string with_lanes (const std::string& lanes)
{
    return R"({"schema": "velmora.lanes", "version": 1, "paramsId": "lanes-3", "lanes": )" + lanes + "}";
}

/** The lanes written back as "name:t1,t2/s1,s2;" for compact comparison. */
std::string summary (const std::vector<LaneFileHits>& lanes)
{
    std::string out;
    for (const auto& lane : lanes)
    {
        // std::to_string writes six decimals, so 0.5 becomes 0.500000 and differences beyond the
        // sixth decimal do not show. A lane without hits still leaves its name, as in "hihat:/;",
        // which tells it apart from a lane that is absent.
        out += lane.name + ":";
        for (std::size_t i = 0; i < lane.t.size(); ++i)
            out += (i ? "," : "") + std::to_string (lane.t[i]);
        out += "/";
        for (std::size_t i = 0; i < lane.strength.size(); ++i)
            out += (i ? "," : "") + std::to_string (lane.strength[i]);
        out += ";";
    }
    return out;
}

TEST (LanesFile, ReadsLanesInFileOrderOrNamesTheFault)
{
    const std::string wrong_file = "not a velmora.lanes file of version 1";
    struct Case
    {
        const char* name;
        std::string text;
        std::string lanes;   ///< summary() of the result when read
        std::string message; ///< the refusal when not
    };
    const Case cases[] = {
        { "two lanes in file order",
          with_lanes (R"({"snare": {"t": [0.5, 1.5], "strength": [0.25, 1.0]}, "kick": {"t": [0], "strength": [1]}})"),
          "snare:0.500000,1.500000/0.250000,1.000000;kick:0.000000/1.000000;", "" },
        { "version 1.0 is accepted", R"({"schema": "velmora.lanes", "version": 1.0, "lanes": {}})", "", "" },
        { "empty lanes object", with_lanes ("{}"), "", "" },
        { "lane without hits", with_lanes (R"({"hihat": {"t": [], "strength": []}})"), "hihat:/;", "" },
        { "unknown lanes and members are kept and ignored",
          with_lanes (R"({"tom": {"t": [2], "strength": [0.5], "extra": true}})"), "tom:2.000000/0.500000;", "" },
        { "version as text", R"({"schema": "velmora.lanes", "version": "1", "lanes": {}})", "", wrong_file },
        { "version 2", R"({"schema": "velmora.lanes", "version": 2, "lanes": {}})", "", wrong_file },
        { "version true", R"({"schema": "velmora.lanes", "version": true, "lanes": {}})", "", wrong_file },
        { "version as a big whole", R"({"schema": "velmora.lanes", "version": 100000000000000000001, "lanes": {}})",
          "", wrong_file },
        { "version missing", R"({"schema": "velmora.lanes", "lanes": {}})", "", wrong_file },
        { "schema missing", R"({"version": 1, "lanes": {}})", "", wrong_file },
        { "other schema", R"({"schema": "velmora.beatmap", "version": 1, "lanes": {}})", "", wrong_file },
        { "top level a list", R"([{"schema": "velmora.lanes", "version": 1}])", "", wrong_file },
        { "lanes missing", R"({"schema": "velmora.lanes", "version": 1})", "", "'lanes'" },
        { "lanes a list", with_lanes ("[]"), "", "'lanes'" },
        { "strength missing", with_lanes (R"({"kick": {"t": [1]}})"), "", "'strength'" },
        { "lane value not an object", with_lanes (R"({"kick": [1, 2]})"), "", "'t'" },
        { "t not a list", with_lanes (R"({"kick": {"t": 1, "strength": [1]}})"), "", "'t'" },
        { "true inside t", with_lanes (R"({"kick": {"t": [true], "strength": [1]}})"), "",
          "a hit time or strength is not a number" },
        { "text inside strength", with_lanes (R"({"kick": {"t": [1], "strength": ["1"]}})"), "",
          "a hit time or strength is not a number" },
        { "unequal lengths", with_lanes (R"({"kick": {"t": [1.0], "strength": []}})"), "",
          "lane 'kick' has 1 times and 0 strengths" },
        { "a later lane's fault refuses the whole file",
          with_lanes (R"({"kick": {"t": [], "strength": []}, "bass": {"t": [1, 2], "strength": [1]}})"), "",
          "lane 'bass' has 2 times and 1 strengths" },
    };
    for (const auto& c : cases)
    {
        // Both strings start empty for each row, so a row that is read must leave message empty
        // and a refused row must leave lanes empty. The row with an empty lanes object expects
        // both to be empty.
        std::string lanes;
        std::string message;
        try
        {
            // The exception leaves before summary() runs, so a fault in "bass" yields nothing for
            // the valid "kick" ahead of it. Only std::invalid_argument is caught; another
            // exception type fails the test.
            lanes = summary (velmora::read_lanes_file (Json::parse (c.text, 65)));
        }
        catch (const std::invalid_argument& e)
        {
            message = e.what();
        }
        EXPECT_EQ (message, c.message) << c.name;
        EXPECT_EQ (lanes, c.lanes) << c.name;
    }
}

// Mixes whole numbers, fractions, a negative time and 1e20, which no 64-bit integer can hold. They
// must all come out as doubles in list order.
TEST (LanesFile, TakesEveryNumberKindAsADouble)
{
    const auto lanes = velmora::read_lanes_file (Json::parse (
        with_lanes (R"({"all": {"t": [3, 0.125, -1, 100000000000000000000], "strength": [1e300, 0, 0.5, 2]}})"),
        65));
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].t, (std::vector<double> { 3.0, 0.125, -1.0, 1e20 }));
    // The range is the picker's concern; the reader passes what the file holds.
    ASSERT_EQ (lanes[0].strength.size(), 4u);
    // A strength of 2 is neither clamped to 1 nor refused.
    EXPECT_EQ (lanes[0].strength[3], 2.0);
}

TEST (LanesFile, KeepsALaneNameGivenTwiceTwice)
{
    // The JSON reader keeps one member per key; a value built in memory can hold both.
    Json file = Json::parse (with_lanes ("{}"), 65);
    // A reference into file itself, so the lanes appended through it are part of what
    // read_lanes_file sees.
    auto& lanes = file.find ("lanes")->as_object();
    lanes.emplace_back ("kick", Json::parse (R"({"t": [1], "strength": [1]})", 65));
    lanes.emplace_back ("kick", Json::parse (R"({"t": [], "strength": []})", 65));
    // The two entries stay separate and in order: the empty second one neither replaces the first
    // nor is merged into it.
    EXPECT_EQ (summary (velmora::read_lanes_file (file)), "kick:1.000000/1.000000;kick:/;");
}

TEST (LanesFile, ReadsOneLanesNumbers)
{
    const Json lane = Json::parse (R"({"t": [1, 2.5], "strength": []})", 65);
    EXPECT_EQ (velmora::read_lane_numbers (lane, "t"), (std::vector<double> { 1.0, 2.5 }));
    // An empty list is a valid answer, whereas a missing member throws, as the next check shows.
    EXPECT_TRUE (velmora::read_lane_numbers (lane, "strength").empty());
    EXPECT_THROW ((void) velmora::read_lane_numbers (lane, "level"), std::invalid_argument);
    // A value that is not an object throws the same exception as a missing member, so a caller
    // needs only one handler.
    EXPECT_THROW ((void) velmora::read_lane_numbers (Json (1), "t"), std::invalid_argument);
}

} // namespace
