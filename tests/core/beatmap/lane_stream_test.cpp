// Lanes read one at a time as their record's text is parsed: the same lanes and the same
// refusals as reading the record's whole tree, and the objects it does not stream left alone.

#include "core/beatmap/lane_stream.h"
#include "core/beatmap/lanes.h"
#include "core/json/read_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

// Shared by every parse here, so the two routes cannot differ because of this limit.
constexpr std::uint64_t nesting = 65;

// What one route made of a text: lanes with their names, or a refusal alone. The two routes are
// compared field by field.
struct Outcome
{
    std::optional<velmora::Json> lanes; ///< the lanes read, as they write themselves
    std::vector<std::string> names;
    std::string refusal;
};

// The names are taken in the order of hits, so a route that returned the right lanes in another
// order would be noticed.
Outcome outcomeOf (const velmora::Lanes& lanes)
{
    Outcome out;
    out.lanes = lanes.to_json();
    for (const auto& lane : lanes.hits)
        out.names.push_back (lane.name);
    return out;
}

// The reference route: the whole text becomes a tree before any lane is read. Only a SchemaError
// turns into an outcome; any other exception leaves the function and fails the test.
Outcome throughTheTree (const std::string& text)
{
    try
    {
        return outcomeOf (velmora::lanes_from_json (velmora::Json::parse (text, nesting), "lanes"));
    }
    catch (const velmora::SchemaError& error)
    {
        return { {}, {}, error.what() };
    }
}

// streamed is set once parsing has returned, so a refusal thrown by the parse itself would leave
// it as the caller set it. Rows that expect both streaming and a refusal thus also show that the
// refusal is held back until lanes_from_json runs.
Outcome throughTheStream (const std::string& text, bool& streamed)
{
    // 1 GiB, far more than these short texts need, so the budget decides no outcome here.
    velmora::ReadBudget budget (std::uint64_t (1) << 30);
    const velmora::ReadBudget::Use use (budget);
    velmora::LaneStream stream ("lanes");
    try
    {
        auto value = velmora::Json::parse (text, nesting, budget, stream);
        streamed = stream.used();
        // The reader needs the same stream that followed the parse, together with the value the
        // parse returned.
        return outcomeOf (velmora::lanes_from_json (std::move (value), "lanes", stream));
    }
    catch (const velmora::SchemaError& error)
    {
        return { {}, {}, error.what() };
    }
}

const std::string lane = R"({"t":[0.5],"strength":[1],"salience":[0.25]})";
const std::string empty = R"({"t":[],"strength":[],"salience":[]})";

TEST (LaneStream, ReadsTheSameLanesAndRefusalsAsTheWholeTree)
{
    // streams is false when hits is missing, empty or no object, since no lane then reaches the
    // stream. With several wrong members the refusal follows a fixed order of paramsId, params,
    // lanes and runs, not the order of the text: with "runs":[5] written before "hits":{"a":5},
    // the lane is still the one named.
    const struct
    {
        const char* name;
        std::string text;
        bool streams;
        std::string refusal; ///< empty when the record is read
    } cases[] = {
        { "lanes with kept members at every level",
          R"({"paramsId":"p","params":{"a":{"b":[1,2.0]}},"hits":{"kick":{"t":[0.5,1.0],"strength":[0.8,0.9],"salience":[0.1,0.2],"zz":{"k":[1,2.0,"x"]}},"snare":)"
              + empty + R"(},"runs":[{"lane":"kick","t0":0.5,"t1":1.0,"count":2,"salience":0.5}],"yy":3})",
          true, "" },
        { "numbers read back exactly",
          R"({"paramsId":"p","params":{},"hits":{"a":{"t":[0.1,1e-300,123456789.12345679,18446744073709551616],"strength":[0,-0.0,1],"salience":[5e-324,1.7976931348623157e308,2]}},"runs":[]})",
          true, "" },
        { "a name twice keeps the first", R"({"paramsId":"p","params":{},"hits":{"k":)" + lane + R"(,"j":)" + empty + R"(,"k":)" + empty + R"(},"runs":[]})",
          true, "" },
        { "a later lane of a name is dropped unread", R"({"paramsId":"p","params":{},"hits":{"k":)" + lane + R"(,"k":5},"runs":[]})", true, "" },
        { "a second hits is dropped", R"({"paramsId":"p","params":{},"hits":{"a":)" + lane + R"(},"runs":[],"hits":{"b":)" + lane + "}}", true, "" },
        { "hits in params and in a kept member are not lanes",
          R"({"paramsId":"p","params":{"hits":{"a":1}},"zz":{"hits":{"b":2}},"hits":{"c":)" + empty + R"(},"runs":[]})", true, "" },
        { "no hits: every member kept", R"({"params":{"x":{"y":1}},"runs":[{"a":1}],"zz":1})", false, "" },
        { "empty hits", R"({"paramsId":"p","params":{},"hits":{},"runs":[]})", false, "" },
        { "hits that are no object", R"({"paramsId":"p","params":{},"hits":[1],"runs":[]})", false,
          "lanes.hits: expected an object, found a list." },
        { "a lane that is no object", R"({"paramsId":"p","params":{},"hits":{"a":)" + lane + R"(,"b":5},"runs":[]})", true,
          "lanes.hits.b: expected an object, found a number." },
        { "the first of two refused lanes", R"({"paramsId":"p","params":{},"hits":{"a":{"t":"x","strength":[],"salience":[]},"b":5},"runs":[]})",
          true, "lanes.hits.a.t: expected a list, found text." },
        { "a lane lacking a member", R"({"paramsId":"p","params":{},"hits":{"a":{"t":[],"salience":[]}},"runs":[]})", true,
          "lanes.hits.a: the field 'strength' is missing." },
        { "a lane's entry that is no number", R"({"paramsId":"p","params":{},"hits":{"a":{"t":[1.0,null],"strength":[],"salience":[]}},"runs":[]})",
          true, "lanes.hits.a.t: every entry must be a number, found null." },
        { "a lane's kept text that is not UTF-8", R"({"paramsId":"p","params":{},"hits":{"a":{"t":[],"strength":[],"salience":[],"zz":"\ud800"}},"runs":[]})",
          true, "lanes.hits.a.zz: the text is not valid UTF-8." },
        { "a lane name that is not UTF-8", R"({"paramsId":"p","params":{},"hits":{"a":)" + empty + R"(,"\ud800":)" + empty + R"(},"runs":[]})",
          true, "lanes.hits: a member name is not valid UTF-8." },
        { "the members before hits are refused first", R"({"hits":{"a":5},"params":{}})", true, "lanes: the field 'paramsId' is missing." },
        { "params before a refused lane", R"({"hits":{"a":5},"paramsId":"p","params":3})", true,
          "lanes.params: expected an object, found a number." },
        { "a refused lane before the runs", R"({"paramsId":"p","params":{},"runs":[5],"hits":{"a":5}})", true,
          "lanes.hits.a: expected an object, found a number." },
        { "a refused run after the lanes", R"({"paramsId":"p","params":{},"hits":{"a":)" + lane + R"(},"runs":[5]})", true,
          "lanes.runs[0]: expected an object, found a number." },
    };
    for (const auto& c : cases)
    {
        // Both routes are held against the written sentence as well as against each other, so a
        // mistake they share would not pass.
        const auto tree = throughTheTree (c.text);
        bool streamed = false;
        const auto stream = throughTheStream (c.text, streamed);
        EXPECT_EQ (streamed, c.streams) << c.name;
        EXPECT_EQ (tree.refusal, c.refusal) << c.name;
        EXPECT_EQ (stream.refusal, c.refusal) << c.name;
        EXPECT_EQ (stream.names, tree.names) << c.name;
        // This has to stop the test on a mismatch, because stream.lanes is dereferenced below
        // after a check of tree.lanes alone.
        ASSERT_EQ (stream.lanes.has_value(), tree.lanes.has_value()) << c.name;
        if (tree.lanes)
        {
            EXPECT_EQ (stream.lanes->dump(), tree.lanes->dump()) << c.name;
        }
    }
}

TEST (LaneStream, ALaneThatWouldPassTheBudgetIsRefusedWhileTheRecordIsRead)
{
    // Each lane's tree is charged as it is built; a refusal names the record's member.
    std::string text = R"({"paramsId":"p","params":{},"hits":{)";
    // Builds lanes named "0" to "1999", with a comma before all but the first. Each lane's value
    // is 44 characters long, so the text passes 100,000 characters and is larger than both
    // budgets, 4096 and 65536 bytes.
    for (int k = 0; k < 2000; ++k)
        text += (k == 0 ? "\"" : ",\"") + std::to_string (k) + "\":" + lane;
    text += R"(},"runs":[]})";
    for (const std::uint64_t bytes : { std::uint64_t (4096), std::uint64_t (64) << 10 })
    {
        velmora::ReadBudget budget (bytes);
        const velmora::ReadBudget::Use use (budget);
        velmora::LaneStream stream ("lanes");
        try
        {
            (void) velmora::Json::parse (text, nesting, budget, stream);
            // Parsing alone must refuse. lanes_from_json is not called here, so a budget checked
            // only while the lanes are being read from the tree would end up at this failure.
            ADD_FAILURE() << bytes << " bytes: read";
        }
        catch (const velmora::ReadBudgetError& error)
        {
            // The place is the record's member "hits" and not the name of the lane at which the
            // budget ran out, so it is the same for both budgets.
            EXPECT_EQ (error.place, "hits") << bytes;
            EXPECT_TRUE (error.in_tree) << bytes;
        }
    }
}

} // namespace
