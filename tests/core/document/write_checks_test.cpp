/*
 * Checks the guards for writing a beat map, which refuse text that is not valid UTF-8, names
 * outside a fixed list, and a kept member that would stand in for an absent one. The first test
 * looks at find_invalid_text alone, which reports a place instead of throwing. The others run the
 * check functions, first on values they must refuse with an exact sentence and then on values they
 * must let through.
 */
#include "core/document/write_checks.h"

#include "core/document/document_texts.h"
#include "tests/core/document/refusal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using document_test::parse;
using document_test::refusal_of;
using velmora::Json;

TEST (DocumentTexts, FindTheFirstBadTextInDocumentOrder)
{
    struct Case
    {
        const char* name;
        Json value;
        std::optional<std::string> path;
        // True when the bad text is a member name; the path then points to the object holding it,
        // as in p.a, not to the member.
        bool in_name;
    };
    // Where a name and its value are both bad, the name is reported. The bytes c0 af are an
    // overlong form of a slash, which UTF-8 forbids, and e2 82 is a three-byte sequence without
    // its last byte.
    const Case cases[] = {
        { "all valid", parse (R"({"a": ["x", {"b": "\u00e9"}], "c": 1})"), std::nullopt, false },
        { "lone surrogate value", parse (R"({"a": ["x", {"b": "\ud800"}]})"), "p.a[1].b", false },
        { "name before its value", parse (R"({"a": {"\ud800": "\ud800"}})"), "p.a", true },
        { "first of two", parse (R"([{"x": "\udc00"}, "\udc00"])"), "p[0].x", false },
        { "bare text", Json (std::string ("\xc0\xaf")), "p", false },
        { "cut-short sequence", Json (Json::List { Json (std::string ("ok\xe2\x82")) }), "p[0]", false },
    };
    for (const auto& c : cases)
    {
        const auto found = velmora::find_invalid_text (c.value, "p");
        // Presence must agree first, because the checks below dereference both optionals.
        ASSERT_EQ (found.has_value(), c.path.has_value()) << c.name;
        if (found)
        {
            EXPECT_EQ (found->path, *c.path) << c.name;
            EXPECT_EQ (found->in_name, c.in_name) << c.name;
        }
    }
}

TEST (WriteCheckHelpers, RefusalSentences)
{
    const std::string tail = ", so the beat map cannot be written.";
    struct Case
    {
        const char* name;
        std::function<void()> check;
        std::string message;
    };
    // The bytes ed a0 bd spell the surrogate U+D83D in three-byte form, which UTF-8 does not
    // allow. The kept grouping holds null and is refused all the same, so the name alone counts.
    const Case cases[] = {
        { "bad text", [] { velmora::check_writable_text ("\xff", "source.path"); },
          "source.path: the text is not valid UTF-8" + tail },
        { "empty name", [] { velmora::check_writable_name (velmora::tempo_mode_names, "", "tempo.mode"); },
          "tempo.mode: \"\" is not one of fixed, sections, follow" + tail },
        { "capitalised name", [] { velmora::check_writable_name (velmora::tempo_mode_names, "Follow", "tempo.mode"); },
          "tempo.mode: \"Follow\" is not one of fixed, sections, follow" + tail },
        { "unlisted entry",
          [] { velmora::check_writable_names (velmora::beat_flag_names, { "bridged", "Snapped" }, "beats[0].flags"); },
          "beats[0].flags: the entry \"Snapped\" is not one of bridged, snapped, segment-start" + tail },
        { "kept text", [] { velmora::check_writable_extras ({ { "note", Json (std::string ("\xed\xa0\xbd")) } }, "cues[1]"); },
          "cues[1].note: the text is not valid UTF-8" + tail },
        { "kept member name", [] { velmora::check_writable_extras ({ { "\xff", Json (1) } }, "cues[1]"); },
          "cues[1]: a member name is not valid UTF-8" + tail },
        { "inside a value", [] { velmora::check_writable_json (parse (R"({"a": [{"b": "\udfff"}]})"), "engine.params"); },
          "engine.params.a[0].b: the text is not valid UTF-8" + tail },
        { "kept in place of an absent member",
          [] { velmora::check_not_kept ({ { "x", Json (1) }, { "grouping", Json() } }, "grouping", "bars[2]"); },
          "bars[2].grouping: the member is absent but a kept member of that name would be read in its place" + tail },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of (c.check), c.message) << c.name;
}

TEST (WriteCheckHelpers, PassWhatTheReadersTake)
{
    EXPECT_NO_THROW (velmora::check_writable_text ("caf\xc3\xa9", "x"));
    EXPECT_NO_THROW (velmora::check_writable_name (velmora::tempo_mode_names, "follow", "x"));
    // An empty list of names passes, although check_writable_name refuses an empty name.
    EXPECT_NO_THROW (velmora::check_writable_names (velmora::beat_flag_names, {}, "x"));
    EXPECT_NO_THROW (velmora::check_writable_extras (parse (R"({"a": {"b": ["\u00e9"]}})").as_object(), "x"));
    // Names are compared whole, so a kept "groupings" does not clash with "grouping".
    EXPECT_NO_THROW (velmora::check_not_kept (parse (R"({"groupings": 1})").as_object(), "grouping", "x"));
}

} // namespace
