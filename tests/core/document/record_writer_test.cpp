/*
 * Checks the helpers that turn record data back into JSON: joining own and kept members, writing
 * lists and optionals, and looking for numbers that are not finite. Results are mostly compared as
 * dumped text, which shows member order and the difference between 1 and 1.0. Rows that the parser
 * could not supply, such as duplicate keys or NaN, are built from Json values by hand.
 */
#include "core/document/record_writer.h"

#include "tests/core/document/refusal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using document_test::parse;
using velmora::Json;

// A minimal element type for write_list, which relies on to_json: the items {2}, {1} become [{"n":
// 2}, {"n": 1}], in the given order and unsorted.
struct Item
{
    std::int64_t n = 0;
    Json to_json() const { return Json (Json::Object { { "n", Json (n) } }); }
};

// The text must hold a JSON object, as as_object is called without looking at the kind first.
Json::Object object_of (std::string_view text)
{
    return parse (text).as_object();
}

TEST (AppendKeptKeys, OwnKeysFirstThenKeptOnesInOrder)
{
    struct Case
    {
        const char* name;
        const char* written;
        Json::Object kept; // built by hand: the JSON reader would merge duplicate keys
        const char* expected;
    };
    // A kept member is added only if its name is not yet in the result. With x=1, y=2, x=3 kept
    // after id, the second x is dropped and the output is id, x=1, y=2.
    const Case cases[] = {
        { "no kept members", R"({"id": 1, "t": 2.0})", {}, R"({"id": 1, "t": 2.0})" },
        { "kept after own", R"({"id": 1})", { { "z", Json (1) }, { "a", Json (2) } }, R"({"id": 1, "z": 1, "a": 2})" },
        { "own value wins", R"({"id": 1, "t": 2.0})", { { "t", Json ("old") }, { "x", Json (0) } },
          R"({"id": 1, "t": 2.0, "x": 0})" },
        { "first kept duplicate wins", R"({"id": 1})", { { "x", Json (1) }, { "y", Json (2) }, { "x", Json (3) } },
          R"({"id": 1, "x": 1, "y": 2})" },
        { "nothing written", R"({})", { { "x", Json (1) } }, R"({"x": 1})" },
    };
    for (const auto& c : cases)
    {
        const Json result = velmora::append_kept_keys (object_of (c.written), c.kept);
        EXPECT_EQ (result.dump(), parse (c.expected).dump()) << c.name;
    }
}

TEST (ListWriters, KindsFollowTheValueTypes)
{
    EXPECT_EQ (velmora::list_json (std::vector<double> { 1.0, 0.5 }).dump(), "[1.0, 0.5]");
    EXPECT_EQ (velmora::list_json (std::vector<std::int64_t> { 1, -2 }).dump(), "[1, -2]");
    EXPECT_EQ (velmora::list_json (std::vector<std::string> { "a", "b" }).dump(), "[\"a\", \"b\"]");
    EXPECT_EQ (velmora::list_json (std::vector<double> {}).dump(), "[]");

    EXPECT_EQ (velmora::write_list (std::vector<Item> {}).dump(), "[]");
    EXPECT_EQ (velmora::write_list (std::vector<Item> { { 2 }, { 1 } }).dump(), R"([{"n": 2}, {"n": 1}])");
}

TEST (OptionalJson, AbsentIsNull)
{
    EXPECT_EQ (velmora::optional_json (std::optional<double> {}).kind(), Json::Kind::null);
    EXPECT_EQ (velmora::optional_json (std::optional<std::int64_t> {}).kind(), Json::Kind::null);
    EXPECT_EQ (velmora::optional_json (std::optional<std::string> {}).kind(), Json::Kind::null);
    EXPECT_EQ (velmora::optional_json (std::optional<double> { 2.0 }).dump(), "2.0");
    EXPECT_EQ (velmora::optional_json (std::optional<std::int64_t> { 2 }).dump(), "2");
    // An empty string is a present value and must stay distinct from the null of an absent one.
    EXPECT_EQ (velmora::optional_json (std::optional<std::string> { "" }).dump(), "\"\"");
}

TEST (AllNumbersFinite, LooksAtEveryDepth)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        Json value;
        bool finite;
    };
    // An integer too long for 64 bits still counts as finite, and a value with no numbers gives
    // true. The search has to pass through both lists and objects to reach the nested infinity.
    const Case cases[] = {
        { "plain numbers", parse (R"({"a": [1, 2.5, 123456789012345678901234567890], "b": {"c": -0.0}})"), true },
        { "scalar NaN", Json (nan), false },
        { "infinity in a list", Json (Json::List { Json (1.0), Json (inf) }), false },
        { "minus infinity deep in objects",
          Json (Json::Object { { "a", Json (Json::List { Json (Json::Object { { "b", Json (-inf) } }) }) } }), false },
        { "no numbers", parse (R"(["x", null, true, {}])"), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::all_numbers_finite (c.value), c.finite) << c.name;
}

} // namespace
