/*
 * Reads bars and constraints from JSON in which an optional member is absent, empty, null or
 * filled, and checks what the readers make of each. One table-driven test sends each value through
 * a reader and back to text, expecting either the same text or one exact refusal message. A second
 * test looks at the records themselves, where an absent member is an empty optional and an empty
 * list is an optional holding an empty list. The samples come from shared texts that are edited
 * one member at a time.
 */
#include "core/beatmap/bar.h"
#include "core/beatmap/constraint.h"
#include "tests/core/beatmap/samples.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace
{

using namespace beatmap_test;
using document_test::parse;
using document_test::refusal_of;
using velmora::Json;

using Rewrite = std::function<std::string (Json)>;

// Read, write and dump in one step, so a table row can treat a bar and a constraint alike. The
// second argument is the place that refusal messages start with, as in "bars[0].alt.beats".
const Rewrite rewrite_bar = [] (Json v) { return velmora::bar_from_json (std::move (v), "bars[0]").to_json().dump(); };
const Rewrite rewrite_constraint = [] (Json v)
{ return velmora::constraint_from_json (std::move (v), "constraints[0]").to_json().dump(); };

// Conditional members come back exactly as they stood: absent stays absent and present-empty
// stays an empty list; null is refused, since only a missing key stands for absence.
TEST (ConditionalMembers, AbsentPresentEmptyAndNull)
{
    // One row is one reader, one input and its outcome. The outcome decides which check runs, so a
    // row never needs both an expected text and a message.
    struct Case
    {
        const char* name;
        Rewrite rewrite;
        Json value;
        std::optional<std::string> refusal; // nothing: written back as it was read
    };
    // Unlike a bar's grouping, an empty meters list is refused. The neighbouring rows with [1] and
    // [12] hold the two ends of the range that this message names.
    const std::string empty_meters = "constraints[0].meters: expected one or more beat counts from 1 to 12.";
    // These three bars differ in grouping alone: absent, empty and null. They are spliced as text
    // into the bars list of a lock constraint, so the same three states are tried one level
    // deeper.
    const std::string lock_bar = R"({"t": 0.0, "num": 4, "den": 4, "beatLengths": [1, 1, 1, 1], "subdiv": "binary", "partial": "none"})";
    const std::string lock_bar_grouped = R"({"t": 0.0, "num": 4, "den": 4, "beatLengths": [1, 1, 1, 1], "grouping": [], "subdiv": "binary", "partial": "none"})";
    const std::string lock_bar_null = R"({"t": 0.0, "num": 4, "den": 4, "beatLengths": [1, 1, 1, 1], "grouping": null, "subdiv": "binary", "partial": "none"})";
    // The editing helpers take JSON text and return a value, so a nested edit is dumped before it
    // goes into the outer one, as when beats is changed inside alt and alt is then put into the
    // bar.
    const Case cases[] = {
        { "bar grouping absent", rewrite_bar, without (bar_text, "grouping"), std::nullopt },
        { "bar grouping empty", rewrite_bar, with (bar_text, "grouping", "[]"), std::nullopt },
        { "bar grouping null", rewrite_bar, with (bar_text, "grouping", "null"), "bars[0].grouping: expected a list, found null." },
        { "bar alt absent", rewrite_bar, without (bar_text, "alt"), std::nullopt },
        { "bar alt present", rewrite_bar, parse (bar_text), std::nullopt },
        { "bar alt empty object", rewrite_bar, with (bar_text, "alt", "{}"), "bars[0].alt: the field 't0' is missing." },
        { "bar alt null", rewrite_bar, with (bar_text, "alt", "null"), "bars[0].alt: expected an object, found null." },
        { "alt beats absent", rewrite_bar, with (bar_text, "alt", alt_text), std::nullopt },
        { "alt beats empty", rewrite_bar, with (bar_text, "alt", with (alt_text, "beats", "[]").dump()), std::nullopt },
        { "alt beats null", rewrite_bar, with (bar_text, "alt", with (alt_text, "beats", "null").dump()),
          "bars[0].alt.beats: expected a list, found null." },
        { "alt bars empty", rewrite_bar, with (bar_text, "alt", with (alt_text, "bars", "[]").dump()), std::nullopt },
        { "meters absent", rewrite_constraint, without (tempo_range_text, "meters"), std::nullopt },
        { "meters empty", rewrite_constraint, with (tempo_range_text, "meters", "[]"), empty_meters },
        { "meters null", rewrite_constraint, with (tempo_range_text, "meters", "null"), "constraints[0].meters: expected a list, found null." },
        { "meters one", rewrite_constraint, with (tempo_range_text, "meters", "[1]"), std::nullopt },
        { "meters twelve", rewrite_constraint, with (tempo_range_text, "meters", "[12]"), std::nullopt },
        { "meters and step absent", rewrite_constraint, without (without (tempo_range_text, "meters").dump(), "step"), std::nullopt },
        { "step absent", rewrite_constraint, without (tempo_range_text, "step"), std::nullopt },
        { "step null", rewrite_constraint, with (tempo_range_text, "step", "null"),
          "constraints[0].step: expected one of relevel; found null." },
        { "step on an engine pin", rewrite_constraint,
          with (with (pin_beat_text, "origin", "\"engine\"").dump(), "step", "\"relevel\""), std::nullopt },
        { "force meter grouping absent", rewrite_constraint, without (force_meter_text, "grouping"), std::nullopt },
        { "force meter grouping empty", rewrite_constraint, with (force_meter_text, "grouping", "[]"), std::nullopt },
        { "force meter grouping null", rewrite_constraint, with (force_meter_text, "grouping", "null"),
          "constraints[0].grouping: expected a list, found null." },
        { "lock bars empty", rewrite_constraint, with (lock_text, "bars", "[]"), std::nullopt },
        { "lock bar grouping absent", rewrite_constraint, with (lock_text, "bars", "[" + lock_bar + "]"), std::nullopt },
        { "lock bar grouping empty", rewrite_constraint, with (lock_text, "bars", "[" + lock_bar_grouped + "]"), std::nullopt },
        { "lock bar grouping null", rewrite_constraint, with (lock_text, "bars", "[" + lock_bar_null + "]"),
          "constraints[0].bars[0].grouping: expected a list, found null." },
    };
    for (const auto& c : cases)
    {
        // The whole message is compared, so both the path to the member and the wording are fixed
        // by the table. The written text is of no interest here and is dropped.
        if (c.refusal)
        {
            EXPECT_EQ (refusal_of ([&] { (void) c.rewrite (c.value); }), *c.refusal) << c.name;
            continue;
        }
        // Filled inside the lambda, so that a single call both shows whether the value was refused
        // and keeps what was written.
        std::string written;
        // Stops the test if the value was refused, since written would then still be empty and the
        // comparison after it would only add a misleading failure.
        ASSERT_EQ (refusal_of ([&] { written = c.rewrite (c.value); }), "(no refusal)") << c.name;
        // Compared as text, so a member that was dropped, or one written out although it was
        // absent, shows at once.
        EXPECT_EQ (written, c.value.dump()) << c.name;
    }
}

TEST (ConditionalMembers, ReadIntoTheRecord)
{
    // The round trip alone can't tell how the record holds the difference; code that uses a bar
    // relies on has_value () to tell no grouping from an empty one.
    const auto absent = velmora::bar_from_json (without (bar_text, "grouping"), "bars[0]");
    EXPECT_FALSE (absent.grouping.has_value());
    const auto empty = velmora::bar_from_json (with (bar_text, "grouping", "[]"), "bars[0]");
    // An assertion rather than an expectation, because the next line reads through the optional,
    // which is undefined when it holds nothing.
    ASSERT_TRUE (empty.grouping.has_value());
    EXPECT_TRUE (empty.grouping->empty());

    const auto no_alt = velmora::bar_from_json (without (bar_text, "alt"), "bars[0]");
    EXPECT_FALSE (no_alt.alt.has_value());
    // The unedited sample has alt with beats and a single bar inside it, so this shows that the
    // nested members are read and not just accepted.
    const auto bar = velmora::bar_from_json (parse (bar_text), "bars[0]");
    ASSERT_TRUE (bar.alt.has_value());
    ASSERT_TRUE (bar.alt->beats.has_value());
    EXPECT_EQ (bar.alt->bars.size(), 1u);

    // Both members are taken out in turn, with a dump between, to show that neither needs the
    // other to be read as absent.
    const auto range = velmora::constraint_from_json (without (without (tempo_range_text, "meters").dump(), "step"), "constraints[0]");
    EXPECT_FALSE (range.meters.has_value());
    EXPECT_FALSE (range.step.has_value());
    // An empty bars list on a lock is kept as a present list with no elements, not folded into
    // absence.
    const auto lock = velmora::constraint_from_json (with (lock_text, "bars", "[]"), "constraints[0]");
    ASSERT_TRUE (lock.bars.has_value());
    EXPECT_TRUE (lock.bars->empty());
}

} // namespace
