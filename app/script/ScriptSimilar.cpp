// The text command interface's "similar" and "other" groups: find similar's choices and
// matches, and the other version of the map beside the audio.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include <algorithm>

namespace vm_app
{

namespace
{

velmora::SimilarSession& session (ScriptCall& call)
{
    return call.processor.similarSession();
}

// Serves both "show" and "hide"; the word itself tells which one was written.
bool show (ScriptCall& call)
{
    call.processor.showSimilar (call.words.word2 == "show");
    return true;
}

bool mode (ScriptCall& call)
{
    const auto& word = call.words.rest2;
    if (word != "rhythm" && word != "sound")
        return call.refuse ("'" + word + "' is not a mode of find similar");
    // The word was checked above, so what is not "sound" can only be "rhythm" here.
    session (call).mode = word == "sound" ? velmora::SimilarMode::sound : velmora::SimilarMode::rhythm;
    call.processor.settingsChanged();
    return true;
}

bool sensitivity (ScriptCall& call)
{
    return call.withNumber (call.words.rest2, [&call] (double value)
                            {
                                // A value out of range is clamped, not refused: 1.5 is stored as
                                // 1.0.
                                session (call).sensitivity = std::clamp (value, 0.0, 1.0);
                                call.processor.settingsChanged();
                            });
}

// Changes the session alone and relies on similarLine to tell the listeners afterwards. Anything
// but "on" means off.
bool alternate (ScriptCall& call)
{
    session (call).alternate = scriptOn (call.words.rest2);
    return true;
}

bool copy (ScriptCall& call)
{
    session (call).copy_markers = scriptOn (call.words.rest2);
    return true;
}

bool find (ScriptCall& call)
{
    call.processor.showSimilar (true);
    call.processor.findSimilar();
    return true;
}

// Serves both "tick" and "untick", for all rows at once or for a list of row numbers. With no
// number given, nothing changes and the line still succeeds.
bool tick (ScriptCall& call)
{
    const bool on = call.words.word2 == "tick";
    const auto& what = call.words.rest2;
    if (what == "all" || what == "none")
    {
        // Only "tick all" sets the ticks; "tick none", "untick all" and "untick none" all clear
        // them.
        session (call).tick_all (on && what == "all");
        return true;
    }

    // Every row is checked before any tick changes.
    const auto count = session (call).shown_matches().size();
    std::vector<std::size_t> rows;
    for (const auto& token : scriptTokens (what))
    {
        const auto row = call.whole (token);
        if (! row.has_value())
            return false;
        // Rows are counted from 1 in the text and from 0 in the session. The lower bound is tested
        // first, so the unsigned cast only sees positive numbers. With 5 matches, "tick 2 9" is
        // refused and row 2 keeps its state.
        if (*row < 1 || static_cast<std::uint64_t> (*row) > count)
            return call.refuse ("the list of matches has no row " + std::to_string (*row));
        rows.push_back (static_cast<std::size_t> (*row - 1));
    }
    for (const auto row : rows)
        session (call).tick (row, on);
    return true;
}

bool step (ScriptCall& call)
{
    // The refusal is evaluated only when the move reports false, so a move that worked leaves no
    // message.
    return call.processor.goToMatch (call.words.word2 == "next" ? 1 : -1) || call.refuse ("there is no match to go to");
}

bool play (ScriptCall& call)
{
    return call.processor.playMatches() || call.refuse ("there is no match to play (or nothing can sound)");
}

bool add (ScriptCall& call)
{
    return call.operation (call.processor.markMatches (call.words.rest2 == "all"));
}

constexpr ScriptRow rows[] {
    { "show", show },           { "hide", show },     { "mode", mode },   { "sensitivity", sensitivity },
    { "alternate", alternate }, { "copy", copy },     { "find", find },   { "tick", tick },
    { "untick", tick },         { "next", step },     { "previous", step }, { "play", play },
    { "add", add },
};

} // namespace

// Looks up the second word, as the first one names the group. A row that returns false ends the
// line before the refresh; after a success the marks are refreshed first, so listeners find them
// up to date.
bool similarLine (ScriptCall& call)
{
    if (! runScriptRow (call, call.words.word2, rows))
        return false;
    call.processor.refreshSimilarMarks();
    call.processor.tellListeners();
    return true;
}

// All three choices need the other version's facts, so their presence is checked before the word
// is looked at.
bool otherLine (ScriptCall& call)
{
    auto& processor = call.processor;
    if (! processor.otherVersion().facts.has_value())
        return call.refuse ("there is no other version beside the audio");
    const auto& word = call.words.rest1;
    if (word == "keep")
        processor.dismissOtherVersion();
    else if (word == "load")
        processor.loadOtherVersion();
    else if (word == "compare")
        processor.compareVersions();
    else
        return call.refuse ("'" + word + "' is not a choice about the other version");
    return true;
}

} // namespace vm_app
