// The text command interface's editing words: markers, sections, commands, undo, the
// selection, the time selection and the section and tempo operations.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include "core/document/beat_map_file.h"
#include "core/editing/command_reader.h"
#include "core/editing/refused.h"

#include <array>

namespace vm_app
{

namespace
{

velmora::EditorModel& editor (ScriptCall& call)
{
    return call.processor.editorModel();
}

/** "marker" and "section": a time, then the name that replaces the made one. */
template <typename Added>
bool addAt (ScriptCall& call, std::optional<velmora::Command> (velmora::EditorModel::*make) (double, bool) const)
{
    // On a bad number, number() has already put the reason in the reply, so a bare false is enough
    // here and in the other rows that read numbers.
    const auto t = call.number (call.words.word2);
    if (! t.has_value())
        return false;
    auto command = (editor (call).*make) (*t, false);
    // The made name is replaced only when a name was typed and the command really holds an Added;
    // get_if gives null for another alternative. "marker 12.5 Drop" makes the marker at 12.5 and
    // then names it "Drop", while "marker 12.5" keeps the made name.
    if (command.has_value() && ! call.words.rest2.empty())
        if (auto* added = std::get_if<Added> (&*command))
            added->name = call.words.rest2;
    // A missing command is passed on as it is, since run() turns it into the refusal.
    return call.run (command);
}

bool marker (ScriptCall& call)
{
    return addAt<velmora::AddMarker> (call, &velmora::EditorModel::add_marker_command);
}

bool section (ScriptCall& call)
{
    return addAt<velmora::AddSection> (call, &velmora::EditorModel::add_section_command);
}

bool command (ScriptCall& call)
{
    // Reading the text, building the command and running it all happen inside the try, so a throw
    // from any of the three becomes the reply. Refused keeps its reason in sentence rather than
    // what(), hence a handler of its own.
    try
    {
        return call.run (velmora::command_from_json (velmora::parse_beat_map_text (call.words.rest1)));
    }
    catch (const std::exception& failure)
    {
        return call.refuse (failure.what());
    }
    catch (const velmora::Refused& refusal)
    {
        return call.refuse (refusal.sentence);
    }
}

bool undo (ScriptCall& call)
{
    // refuse() gives false, so the row's result is that of undo(), and the reply is set only on
    // failure. The sentence is fixed here, unlike operation(), which may take it from the status
    // line.
    return call.processor.undo() || call.refuse ("there is nothing to undo");
}

bool redo (ScriptCall& call)
{
    return call.processor.redo() || call.refuse ("there is nothing to redo");
}

bool snap (ScriptCall& call)
{
    static constexpr std::array<std::string_view, 5> modes { "off", "beats", "subdivisions", "hits", "beats+hits" };
    for (std::size_t mode = 0; mode < modes.size(); ++mode)
        if (call.words.rest1 == modes[mode])
        {
            // The place in the list is the mode's number, "off" being 0 and "hits" 3, so the words
            // must stay in the order of the model's modes.
            editor (call).set_snap_mode (static_cast<std::int32_t> (mode));
            return true;
        }
    return call.refuse ("'" + call.words.rest1 + "' is not a snap mode");
}

bool select (ScriptCall& call)
{
    auto& model = editor (call);
    std::vector<std::int64_t> ids;
    // With a section selected, "all" is left to the model's own select_all(), followed by
    // syncLoop(). Without one it falls to the next branch, which collects the ids of the shown
    // markers.
    if (call.words.rest1 == "all" && model.selectedSection.has_value())
    {
        model.select_all();
        call.processor.syncLoop();
        return true;
    }
    if (call.words.rest1 == "all")
    {
        for (const auto& marker : model.shownMarkers)
            ids.push_back (marker.id);
    }
    else if (call.words.rest1 != "none")
    {
        // The ids are gathered before anything is selected, so one bad word in "select 3 4 x"
        // leaves the selection as it was. The word "none" skips both branches and hands over an
        // empty list.
        for (const auto& token : scriptTokens (call.words.rest1))
        {
            const auto id = call.whole (token);
            if (! id.has_value())
                return false;
            ids.push_back (*id);
        }
    }
    call.processor.selectMarkers (ids);
    return true;
}

bool focus (ScriptCall& call)
{
    std::optional<std::int64_t> id;
    if (call.words.rest1 != "none")
    {
        id = call.whole (call.words.rest1);
        if (! id.has_value())
            return false;
    }
    // An id without a value, from "none", means no section. syncLoop() comes after the change so
    // that it works from the new section.
    editor (call).select_section (id);
    call.processor.syncLoop();
    return true;
}

bool colour (ScriptCall& call)
{
    const auto& text = call.words.rest1;
    // Only "none" is special and gives a command without a colour; other text goes to the model as
    // typed.
    return call.run (editor (call).recolour_command (text == "none" ? std::nullopt : std::optional<std::string> (text)));
}

bool nudge (ScriptCall& call)
{
    // Only "left" gives -1, and other words go right. The step is 0 unless "large" (1) or "fine"
    // (2) is given, so "nudge left fine" calls nudge with -1 and 2.
    const int direction = call.words.word2 == "left" ? -1 : 1;
    const int step = call.words.rest2 == "large" ? 1 : call.words.rest2 == "fine" ? 2 : 0;
    return call.operation (call.processor.nudge (direction, step, false));
}

bool remove (ScriptCall& call)
{
    return call.run (editor (call).delete_selected_command());
}

bool range (ScriptCall& call)
{
    auto& model = editor (call);
    const auto& words = call.words;
    // Three forms are tried in turn: "clear", then "in" or "out" with one time, then two times.
    // The last must have exactly two words, so a lone number is not understood.
    if (words.rest1 == "clear")
    {
        model.clear_time_selection();
        return true;
    }
    if (words.word2 == "in" || words.word2 == "out")
    {
        const auto t = call.number (words.rest2);
        if (! t.has_value())
            return false;
        if (words.word2 == "in")
            model.set_time_selection_start (*t);
        else
            model.set_time_selection_end (*t);
        return true;
    }
    const auto tokens = scriptTokens (words.rest1);
    if (tokens.size() != 2)
        return call.notUnderstood();
    const auto a = call.number (tokens[0]);
    // The second number is read only when the first was good, so the reply keeps naming the first
    // bad one. Testing b alone then covers both.
    const auto b = a.has_value() ? call.number (tokens[1]) : std::nullopt;
    if (! b.has_value())
        return false;
    model.set_time_selection (*a, *b);
    return true;
}

bool detect (ScriptCall& call)
{
    if (call.words.rest1 != "sections")
        return call.notUnderstood();
    return call.operation (call.processor.detectSections());
}

bool tempo (ScriptCall& call)
{
    static constexpr std::array<std::string_view, 3> kinds { "double", "halve", "halve-other" };
    // The place in the list is what changeTempo() receives: 0 for "double", 1 for "halve" and 2
    // for "halve-other".
    for (std::size_t kind = 0; kind < kinds.size(); ++kind)
        if (call.words.rest1 == kinds[kind])
            return call.operation (call.processor.changeTempo (static_cast<int> (kind)));
    return call.refuse ("tempo takes double, halve or halve-other");
}

bool reanalyse (ScriptCall& call)
{
    // The word stands alone: with anything after it the line is refused before an analysis is
    // asked for.
    if (! call.words.rest1.empty())
        return call.notUnderstood();
    return call.operation (call.processor.reanalyse());
}

// The function for "delete" is called remove because delete is a C++ keyword.
constexpr ScriptRow rows[] {
    { "marker", marker },   { "section", section }, { "command", command }, { "undo", undo },
    { "redo", redo },       { "snap", snap },       { "select", select },   { "focus", focus },
    { "colour", colour },   { "nudge", nudge },     { "delete", remove },   { "range", range },
    { "detect", detect },   { "tempo", tempo },     { "reanalyse", reanalyse },
};

} // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const ScriptRow> editingWords()
{
    return rows;
}

} // namespace vm_app
