// The text command interface's words for the playhead and playback, the hits and lanes shown,
// the views' switches, the layout and the clicks.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

/** "energy" and "vocals": on or off, else the group's own sentence. */
bool onOff (ScriptCall& call, std::string_view group, void (velmora::EditorModel::*show) (bool))
{
    const auto& word = call.words.rest1;
    // The test comes before scriptOn, which would read a misspelt word as off instead of refusing
    // it.
    if (word != "on" && word != "off")
        return call.refuse (std::string (group) + " takes on or off");
    (call.processor.editorModel().*show) (scriptOn (word));
    // The setter above acts on the editor model directly, so the listeners are told from here.
    call.processor.tellListeners();
    return true;
}

bool playhead (ScriptCall& call)
{
    return call.withNumber (call.words.rest1, [&call] (double t) { call.processor.setPlayhead (t); });
}

// Nothing is refused here: a text other than exactly "on", an empty one included, turns the loop
// off.
bool loop (ScriptCall& call)
{
    call.processor.setLoop (scriptOn (call.words.rest1));
    return true;
}

// The percentage runs against the processor's value: 100 gives 0.0, 0 gives 1.0 and 75 gives 0.25.
// A number out of range is refused, not clamped.
bool sensitivity (ScriptCall& call)
{
    const auto value = readScriptNumber (call.words.rest1);
    if (! value.has_value() || *value < 0.0 || *value > 100.0)
        return call.refuse ("sensitivity takes 0 to 100");
    call.processor.setSensitivity (1.0 - *value / 100.0);
    // Comes after the new value is set, so the preview is made from it.
    call.processor.refreshAutoMarkerPreview();
    return true;
}

// Passes the processor's own value straight on, without the turn-around or the range check of the
// sensitivity word: "level 0.25" sets the same value as "sensitivity 75".
bool level (ScriptCall& call)
{
    return call.withNumber (call.words.rest1, [&call] (double value)
                            {
                                call.processor.setSensitivity (value);
                                call.processor.refreshAutoMarkerPreview();
                            });
}

bool hits (ScriptCall& call)
{
    const auto& word = call.words.rest1;
    if (word != "show" && word != "hide")
        return call.refuse ("hits takes show or hide");
    call.processor.setHitsShown (word == "show");
    return true;
}

// The lane is found by its exact, case-sensitive name and passed on as its position in the view's
// list. When two lanes share a name, the first one is taken.
bool lane (ScriptCall& call)
{
    const auto& view = call.processor.editorModel().view;
    const auto& lanes = view->lanes;
    const auto found = std::find_if (lanes.begin(), lanes.end(),
                                     [&call] (const velmora::ViewLane& l) { return l.name == call.words.word2; });
    if (found == lanes.end())
        return call.refuse ("'" + call.words.word2 + "' is not a lane of this song");
    // The processor tells the listeners itself, and only when the lane changes.
    call.processor.setLaneShown (static_cast<std::uint64_t> (found - lanes.begin()), scriptOn (call.words.rest2));
    return true;
}

bool suggest (ScriptCall& call)
{
    call.processor.suggestMarkers();
    return true;
}

bool speed (ScriptCall& call)
{
    return call.withNumber (call.words.rest1, [&call] (double percent)
                            {
                                // Outside the standalone the number is still read, but no speed is
                                // set. The clamp comes before the rounding because a double such
                                // as 1e300 has no int value; within the limits 99.5 becomes 100.
                                if (call.processor.isStandalone())
                                    call.processor.setSpeed (static_cast<int> (std::lround (std::clamp (percent, -1000000.0, 1000000.0))));
                            });
}

bool volume (ScriptCall& call)
{
    return call.withNumber (call.words.rest1,
                            [&call] (double value) { call.processor.setSongVolume (static_cast<float> (value), true); });
}

bool energy (ScriptCall& call)
{
    return onOff (call, "energy", &velmora::EditorModel::set_show_energy);
}

bool vocals (ScriptCall& call)
{
    return onOff (call, "vocals", &velmora::EditorModel::set_show_vocals);
}

bool show (ScriptCall& call)
{
    // The plain switch compares all the text after the first word, so "show on now" is refused.
    // Only pulse reads a second and a third part.
    const auto& words = call.words;
    if (words.rest1 == "on" || words.rest1 == "off")
        call.processor.setShowMode (scriptOn (words.rest1));
    else if (words.word2 == "pulse" && (words.rest2 == "on" || words.rest2 == "off"))
        call.processor.setShowPulse (scriptOn (words.rest2));
    else
        return call.refuse ("show takes on, off or pulse on|off");
    return true;
}

bool layout (ScriptCall& call)
{
    // The changes are made to a copy and handed over at the end, so a refused line leaves the
    // layout as it was.
    const auto& words = call.words;
    auto changed = call.processor.uiLayout();
    const auto size = readScriptNumber (words.rest2);
    // A lane row keeps to 1..1000 pixels: the settings file and the saved state keep no more.
    const double largest = words.word2 == "lanes" ? 1000.0 : 4000.0;
    // The range is tested before rounding: 0.6 is refused although it would round to 1, and 1000.4
    // is too much for lanes. The bounds also keep the casts below within 32 bits.
    const bool sized = size.has_value() && *size >= 1.0 && *size <= largest;

    // Puts every layout value back to its default, not only the three sizes this word can set.
    if (words.rest1 == "reset")
        changed = UiLayout {};
    else if (words.word2 == "side" && (words.rest2 == "fold" || words.rest2 == "unfold"))
        changed.sideCollapsed = words.rest2 == "fold";
    else if (words.word2 == "side" && sized)
    {
        changed.sideWidth = static_cast<std::int32_t> (std::lround (*size));
        // Setting a width also unfolds the side, so "side 300" after "side fold" leaves it open.
        changed.sideCollapsed = false;
    }
    else if (words.word2 == "lanes" && sized)
        changed.laneHeight = static_cast<std::int32_t> (std::lround (*size));
    else if (words.word2 == "list" && sized)
        changed.listHeight = static_cast<std::int32_t> (std::lround (*size));
    else
        return call.refuse ("layout takes side <width>|fold|unfold, lanes <height>, list <height> or reset");
    call.processor.setLayout (changed, true);
    return true;
}

bool click (ScriptCall& call)
{
    auto& processor = call.processor;
    const auto& words = call.words;
    // Words other than on and off are caught here, as scriptOn would turn them into off.
    const bool switchWord = words.rest2 == "on" || words.rest2 == "off";
    const auto level = readScriptNumber (words.rest2);
    // Levels are clamped, not refused: 2 becomes 1.5 and -1 becomes 0. The 0.0 for a missing
    // number is never set, because each level branch asks for has_value first.
    const auto clamped = static_cast<float> (std::clamp (level.value_or (0.0), 0.0, 1.5));

    if (words.word2 == "beats" && switchWord)
        processor.setClickBeats (scriptOn (words.rest2));
    else if (words.word2 == "hits" && switchWord)
        processor.setClickHits (scriptOn (words.rest2));
    else if (words.word2 == "markers" && switchWord)
        processor.setClickMarkers (scriptOn (words.rest2));
    else if (words.word2 == "beat-level" && level.has_value())
        processor.setClickBeatLevel (clamped);
    else if (words.word2 == "hit-level" && level.has_value())
        processor.setClickHitLevel (clamped);
    else if (words.word2 == "marker-level" && level.has_value())
        processor.setClickMarkerLevel (clamped, true);
    else
        return call.refuse ("click takes beats|hits|markers on|off, or beat-level|hit-level|marker-level <0..1.5>");
    return true;
}

// Pairs each command word with its handler; a new word needs a row here to be reachable through
// playbackWords.
constexpr ScriptRow rows[] {
    { "playhead", playhead }, { "loop", loop },       { "sensitivity", sensitivity }, { "hits", hits },
    { "level", level },       { "lane", lane },       { "suggest", suggest },         { "speed", speed },
    { "volume", volume },     { "energy", energy },   { "vocals", vocals },           { "show", show },
    { "layout", layout },     { "click", click },
};

} // namespace

std::span<const ScriptRow> playbackWords()
{
    // The span points at a constant array that lasts as long as the program, so the caller may
    // keep it.
    return rows;
}

} // namespace vm_app
