/*
 * Checks how a list member of an ObjectReader becomes a vector, and which path each entry is given
 * for its messages. The entries are a small record that stores the path it was read with, so tests
 * can compare paths directly. Lists of the top level drop the leading "file." from entry paths,
 * while nested lists keep the full path.
 */
#include "core/document/list_reader.h"

#include "tests/core/document/refusal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using document_test::parse;
using document_test::refusal_of;
using velmora::Json;
using velmora::ObjectReader;

// A record of this test only, read the way every document record is.
struct Probe
{
    std::string path;
    std::int64_t id = 0;
    Json::Object extras;
};

// The first parameter carries only a type. It lets velmora's templates pick this overload by
// argument-dependent lookup, so it must stay in the same namespace as Probe.
Probe read_record (std::type_identity<Probe>, Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Probe p;
    p.path = std::string (path);
    p.id = r.whole ("id");
    // Has to come last: it returns what earlier reads have not taken, so "id" stays out of extras.
    p.extras = r.take_rest();
    return p;
}

// The point is part of the prefix, so "file" alone and "profile.x[0]" stay whole, and just one
// prefix goes from "file.file.x".
TEST (WithoutFilePrefix, RemovesOnlyALeadingFilePoint)
{
    EXPECT_EQ (velmora::without_file_prefix ("file.bars[2]"), "bars[2]");
    EXPECT_EQ (velmora::without_file_prefix ("file"), "file");
    EXPECT_EQ (velmora::without_file_prefix ("tempo.segments[0]"), "tempo.segments[0]");
    EXPECT_EQ (velmora::without_file_prefix ("profile.x[0]"), "profile.x[0]");
    EXPECT_EQ (velmora::without_file_prefix ("file.file.x"), "file.x");
}

TEST (ReadList, TopLevelEntriesAreNamedFromTheListKey)
{
    ObjectReader top (parse (R"({"bars": [{"id": 1}, {"id": 2, "x": true}]})"), "file");
    const auto bars = velmora::read_list (top, "bars", velmora::top_level<Probe>());
    ASSERT_EQ (bars.size(), 2u);
    EXPECT_EQ (bars[0].path, "bars[0]");
    EXPECT_EQ (bars[1].path, "bars[1]");
    EXPECT_EQ (bars[1].id, 2);
    ASSERT_EQ (bars[1].extras.size(), 1u);
    EXPECT_EQ (bars[1].extras[0].first, "x");
    // Reading the list takes it from the reader, so it can't turn up again among the kept members.
    EXPECT_FALSE (top.has ("bars"));
}

// Two entries share the id 1 and both are read: uniqueness is not checked at this level.
TEST (ReadList, NestedEntriesKeepTheFullPath)
{
    ObjectReader tempo (parse (R"({"segments": [{"id": 1}, {"id": 1}, {"id": 3}]})"), "tempo");
    const auto segments = velmora::read_list (tempo, "segments", velmora::reader<Probe>());
    ASSERT_EQ (segments.size(), 3u);
    EXPECT_EQ (segments[2].path, "tempo.segments[2]");
}

// A refusal of the list itself names "file.beats", while one inside an entry starts at "beats[i]".
// A wrong kind of id adds ".id" to the path, but a missing id names the entry alone.
TEST (ReadList, Refusals)
{
    struct Case
    {
        const char* name;
        const char* document;
        const char* message;
    };
    const Case cases[] = {
        { "missing", R"({})", "file: the field 'beats' is missing." },
        { "an object", R"({"beats": {}})", "file.beats: expected a list, found an object." },
        { "null", R"({"beats": null})", "file.beats: expected a list, found null." },
        { "entry not an object", R"({"beats": [{"id": 1}, {"id": 2}, 5]})", "beats[2]: expected an object, found a number." },
        { "entry refused", R"({"beats": [{"id": 1}, {"id": "2"}]})", "beats[1].id: expected a whole number, found text." },
        { "empty entry", R"({"beats": [{}]})", "beats[0]: the field 'id' is missing." },
    };
    for (const auto& c : cases)
    {
        ObjectReader top (parse (c.document), "file");
        EXPECT_EQ (refusal_of ([&] { (void) velmora::read_list (top, "beats", velmora::top_level<Probe>()); }), c.message)
            << c.name;
    }
}

// The element type follows what the callable returns, here whole numbers, and entries are visited
// in list order.
TEST (ReadList, AnyCallableReadsTheEntries)
{
    ObjectReader r (parse (R"({"k": [10, 20]})"), "rec");
    std::vector<std::string> paths;
    const auto values = velmora::read_list (r, "k", [&paths] (Json value, std::string_view path) {
        paths.emplace_back (path);
        return value.as_int();
    });
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ (values, (std::vector<std::int64_t> { 10, 20 }));
    EXPECT_EQ (paths, (std::vector<std::string> { "rec.k[0]", "rec.k[1]" }));

    // An empty list is valid and gives an empty vector.
    ObjectReader empty (parse (R"({"k": []})"), "rec");
    EXPECT_TRUE (velmora::read_list (empty, "k", velmora::reader<Probe>()).empty());
}

} // namespace
