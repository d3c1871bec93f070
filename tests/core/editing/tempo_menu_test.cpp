// The tempo menu: its entries, the span its commands act on, the sentences that say why they
// may not run, and the command an entry builds.

#include "core/editing/tempo_menu.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velmora;
using namespace velmora::testing;

namespace
{

// The tests compare refusals with these texts word for word, so a change of wording in the menu
// has to be made here too. They stand at namespace scope because the refusal table below keeps
// pointers to them, which lets a null pointer mean that the commands are allowed.
const std::string old_map_sentence
    = "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first.";
const std::string outside_sentence
    = "This beat map has beat corrections made outside the app that the tempo commands can't carry over.";
const std::string song_sentence = "The song has fewer than two beats.";
const std::string selection_sentence = "The time selection holds fewer than two beats: make a longer time selection.";
const std::string keep_sentence = "The time selection has no beat to keep for that: make a longer time selection.";

// The map comes in by value, so the caller's map keeps its engine record and only the returned
// copy looks like one from an older analysis.
BeatMap without_bar_decoder (BeatMap map)
{
    // The engine record is shared and const, so it is replaced as a whole; editing it in place
    // could reach other copies of the map.
    map.engine = std::make_shared<const Engine>();
    return map;
}

} // namespace

TEST (TempoMenu, EntriesHaveTheirTitlesAndShortcuts)
{
    // Kinds 0 to 2 are the entries; 7 and -1 stand for numbers outside them and must give empty
    // texts. An empty shortcut alone doesn't mean an unknown kind, since kind 2 has a title but no
    // shortcut.
    struct Case
    {
        int kind;
        const char* title;
        const char* shortcut;
    } const cases[] = {
        { 0, "Double the tempo", "Ctrl+Shift+D" },
        { 1, "Halve the tempo", "Ctrl+Shift+H" },
        { 2, "Halve the tempo, shifted one beat", "" },
        { 7, "", "" },
        { -1, "", "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (tempo_command_title (c.kind), c.title) << c.kind;
        EXPECT_EQ (tempo_command_shortcut (c.kind), c.shortcut) << c.kind;
    }
}

TEST (TempoMenu, AnUnusableSelectionMeansTheWholeSong)
{
    const BeatMap map = even_map (40, 0.0, 0.5); // lasts 21 s
    // A selection counts only when both ends are given and the end lies after the start; otherwise
    // the scope becomes 0 to 21 s with wholeSong set. The heading rounds to tenths with an exact
    // half going up, so 12.25 reads 0:12.3, while the scope itself keeps 12.25.
    struct Case
    {
        const char* name;
        std::optional<double> start;
        std::optional<double> end;
        TempoScope scope;
        const char* heading;
    } const cases[] = {
        { "a selection", 12.25, 20.0, { 12.25, 20.0, false }, "Tempo of the time selection, 0:12.3 to 0:20.0" },
        { "no selection", std::nullopt, std::nullopt, { 0.0, 21.0, true }, "Tempo of the whole song" },
        { "only a start", 3.0, std::nullopt, { 0.0, 21.0, true }, "Tempo of the whole song" },
        { "only an end", std::nullopt, 3.0, { 0.0, 21.0, true }, "Tempo of the whole song" },
        { "equal ends", 3.0, 3.0, { 0.0, 21.0, true }, "Tempo of the whole song" },
        { "reversed ends", 5.0, 3.0, { 0.0, 21.0, true }, "Tempo of the whole song" },
    };
    for (const auto& c : cases)
    {
        const TempoScope scope = tempo_range (map, c.start, c.end);
        EXPECT_EQ (scope.t0, c.scope.t0) << c.name;
        EXPECT_EQ (scope.t1, c.scope.t1) << c.name;
        EXPECT_EQ (scope.wholeSong, c.scope.wholeSong) << c.name;
        EXPECT_EQ (tempo_scope_title (scope), c.heading) << c.name;
    }
}

TEST (TempoMenu, RefusalsComeInTheirOrder)
{
    const BeatMap plain = even_map (40, 0.0, 0.5);
    // This map breaks several rules at once: it has a single beat and a user ForbidBeat. Without
    // the bar decoder it breaks a third. The sentence it gets therefore shows which check comes
    // first.
    BeatMap one_beat = even_map (1, 0.0, 0.5);
    one_beat.constraints = { constraint (1, "ForbidBeat", "user", 3.0, 4.0) };
    BeatMap user_tempo = plain;
    // Both constraints are of the user's origin like the ForbidBeat above, so it is the kind that
    // decides whether a correction blocks the commands.
    user_tempo.constraints = { constraint (1, "TempoRange", "user", 1.0, 3.0), constraint (2, "PinBeat", "user", 2.0, 0.0) };
    BeatMap single = even_map (1, 0.0, 0.5);

    const TempoScope song { 0.0, 21.0, true };
    const TempoScope selection { 1.9, 2.1, false }; // holds the beat at 2.0 only
    struct Case
    {
        const char* name;
        BeatMap map;
        TempoScope scope;
        const std::string* reason; // null: allowed
    } const cases[] = {
        { "no bar decoder before everything", without_bar_decoder (one_beat), song, &old_map_sentence },
        { "outside corrections before counting beats", one_beat, song, &outside_sentence },
        { "one beat in the song", single, song, &song_sentence },
        { "one beat in the selection", plain, selection, &selection_sentence },
        { "user tempo ranges and pins do not block", user_tempo, song, nullptr },
        { "two beats", plain, { 1.9, 2.5, false }, nullptr },
    };
    for (const auto& c : cases)
    {
        // The filler text shows that the reason is written only on a refusal: an allowed command
        // has to leave the caller's string as it was.
        std::string reason = "untouched";
        const bool allowed = tempo_commands_allowed (c.map, c.scope, &reason);
        EXPECT_EQ (allowed, c.reason == nullptr) << c.name;
        EXPECT_EQ (reason, c.reason == nullptr ? std::string ("untouched") : *c.reason) << c.name;
        EXPECT_EQ (tempo_commands_allowed (c.map, c.scope), allowed) << c.name << ": without a reason to write";

        // Doubling is used here because halving has a further refusal of its own, for want of a
        // beat to keep. Building the command must agree with the plain check, and an allowed
        // command carries an empty refusal.
        const TempoCommandOutcome outcome = tempo_command_for (c.map, c.scope, 0);
        EXPECT_EQ (outcome.command.has_value(), allowed) << c.name;
        EXPECT_EQ (outcome.refusal, c.reason == nullptr ? std::string() : *c.reason) << c.name;
    }
}

TEST (TempoMenu, EachEntryBuildsItsCommand)
{
    BeatMap map = even_map (40, 0.0, 0.5); // bar places 0 1 2 3 0 1 ...
    const TempoScope scope { 0.4, 3.1, false }; // beats 0.5 (place 1) to 3.0 (place 2)

    const auto doubled = tempo_command_for (map, scope, 0);
    ASSERT_TRUE (doubled.command.has_value());
    // The command carries the ends of the scope as given, 0.4 and 3.1, not the times of the
    // nearest beats.
    EXPECT_EQ (*doubled.command, Command (DoubleTempo { 0.4, 3.1 }));

    const auto halved = tempo_command_for (map, scope, 1);
    ASSERT_TRUE (halved.command.has_value());
    // The third value is the beat that halving keeps first. From 0.4 on, the beat at 0.5 has place
    // 1 and is passed over; the one at 1.0 has place 2, the first even place. The shifted entry
    // looks for an odd place and so takes 0.5.
    EXPECT_EQ (*halved.command, Command (HalveTempo { 0.4, 3.1, 1.0 })) << "the first beat at an even place";

    const auto shifted = tempo_command_for (map, scope, 2);
    ASSERT_TRUE (shifted.command.has_value());
    EXPECT_EQ (*shifted.command, Command (HalveTempo { 0.4, 3.1, 0.5 })) << "the first beat at an odd place";
    EXPECT_TRUE (shifted.refusal.empty());
}

TEST (TempoMenu, HalvingWithoutABeatToKeepIsRefusedWhereDoublingIsNot)
{
    BeatMap map = even_map (40, 0.0, 0.5);
    flag_beat (map, 2, "bridged"); // the beat at 1.0, the only even place in the selection
    // Both ends count, so the selection holds the beats at 0.5 (place 1) and 1.0 (place 2). Two
    // beats are enough for doubling, but plain halving needs an even place and a bridged beat
    // can't serve as the one to keep.
    const TempoScope selection { 0.5, 1.0, false };

    const auto halved = tempo_command_for (map, selection, 1);
    EXPECT_FALSE (halved.command.has_value());
    EXPECT_EQ (halved.refusal, keep_sentence);

    const auto doubled = tempo_command_for (map, selection, 0);
    ASSERT_TRUE (doubled.command.has_value());
    EXPECT_TRUE (doubled.refusal.empty());

    // Only the wholeSong mark differs from the selection above; the ends stay at 0.5 and 1.0, so
    // the same beat is missing.
    const auto whole = tempo_command_for (map, { 0.5, 1.0, true }, 1);
    EXPECT_EQ (whole.refusal, keep_sentence) << "the same words for the whole song";
}
