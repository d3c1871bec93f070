// The text command interface's "list" group: the marker list's choices and its operations on
// the ticked rows. It never tells the listeners itself.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include "core/editing/marker_selections.h"
#include "core/markerlist/name_groups.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode.h"

#include <unordered_map>

namespace vm_app
{

namespace
{

velmora::MarkerListModel& list (ScriptCall& call)
{
    return call.processor.markerListModel();
}

bool show (ScriptCall& call)
{
    call.processor.setListShown (call.words.word2 == "show");
    return true;
}

bool window (ScriptCall& call)
{
    // Both "float" and "dock" bring the list up first, so either works on a hidden list; "dock"
    // then passes false.
    call.processor.setListShown (true);
    call.processor.setListFloating (call.words.word2 == "float");
    return true;
}

bool sort (ScriptCall& call)
{
    const auto tokens = scriptTokens (call.words.rest2);
    if (tokens.empty() || (tokens[0] != "time" && tokens[0] != "name"))
        return call.refuse ("the list sorts by time or by name");
    // The second word is optional, and only "desc" turns the order round: "list sort name" goes
    // up, "list sort name desc" goes down.
    const bool descending = tokens.size() > 1 && tokens[1] == "desc";
    list (call).set_sort (tokens[0] == "time" ? velmora::MarkerListColumn::byTime : velmora::MarkerListColumn::byName,
                          ! descending);
    return true;
}

bool filter (ScriptCall& call)
{
    call.processor.filterList (call.words.rest2);
    return true;
}

bool names (ScriptCall& call)
{
    const auto& text = call.words.rest2;
    // Three states: no value for "all", an empty list for "none", and otherwise the keys of the
    // named groups. Mixing up the first two would turn "show everything" into "show nothing".
    std::optional<std::vector<std::string>> keys;
    if (text != "all")
    {
        keys.emplace();
        if (text != "none")
        {
            // A label names the first group in display order that shows it.
            std::unordered_map<std::string, std::string> byLabel;
            // try_emplace keeps the first key of a label and ignores later ones. std::move is only
            // a cast, so the label is still read from an intact key, whichever argument is
            // evaluated first.
            for (auto& key : list (call).name_groups())
                byLabel.try_emplace (velmora::name_group_label (key), std::move (key));
            for (const auto& piece : velmora::split_name_filter (text))
            {
                const auto group = byLabel.find (piece);
                // A piece that is no group's label is taken as a name, and its key is worked out
                // from it, so a name without a group at present can be given too.
                keys->push_back (group != byLabel.end() ? group->second : velmora::name_group_key (piece));
            }
        }
    }
    call.processor.setListNameFilter (keys);
    return true;
}

bool section (ScriptCall& call)
{
    const auto& text = call.words.rest2;
    // "all" leaves the filter as constructed, "none" sets mode 2, and an id sets mode 1 with that
    // id: "list section 12" gives { 1, 12 }.
    velmora::SectionFilter chosen;
    if (text == "none")
        chosen.mode = 2;
    else if (text != "all")
    {
        const auto id = call.whole (text);
        if (! id.has_value())
            return false;
        chosen = { 1, *id };
    }
    call.processor.setListSection (chosen);
    return true;
}

bool selectAll (ScriptCall& call)
{
    // What tick_all() returns becomes the editor's selection, so that the ticks and the selection
    // agree.
    call.processor.selectMarkers (list (call).tick_all());
    return true;
}

bool remove (ScriptCall& call)
{
    return call.operation (call.processor.deleteSelectedMarkers());
}

bool start (ScriptCall& call)
{
    if (call.processor.setTimecodeStart (call.words.rest2))
        return true;
    return call.refuse ("'" + call.words.rest2 + "' is not a timecode at this frame rate, nor seconds");
}

bool rounding (ScriptCall& call)
{
    const auto& word = call.words.rest2;
    if (word != "nearest" && word != "down")
        return call.refuse ("the frame of a time is the nearest one, or down");
    call.processor.setTimecodeRounding (word == "nearest" ? velmora::timecode_rounding_nearest
                                                          : velmora::timecode_rounding_down);
    return true;
}

bool timecode (ScriptCall& call)
{
    const auto tokens = scriptTokens (call.words.rest2);
    // The test for no words comes first, since tokens[0] does not exist for a bare "list
    // timecode"; that line gets the same refusal as an unknown rate.
    const auto rate = tokens.empty() ? std::nullopt : velmora::parse_frame_rate (tokens[0]);
    if (! rate.has_value())
        return call.refuse ("'" + call.words.rest2 + "' is not a frame rate (24, 25, 29.97df, 29.97, 30, 50, 60)");
    // The offset is read before any setting is changed, so a good rate with a bad offset changes
    // nothing.
    std::optional<double> offset;
    if (tokens.size() > 1)
    {
        offset = call.number (tokens[1]);
        if (! offset.has_value())
            return false;
    }
    // The new settings start from the current ones. A typed offset is put in after the change of
    // rate so that it has the last word; without one, the offset that change_frame_rate() gives
    // stands.
    auto settings = velmora::change_frame_rate (list (call).timecode, *rate);
    if (offset.has_value())
        settings.offset = *offset;
    call.processor.setTimecode (settings);
    return true;
}

bool select (ScriptCall& call)
{
    const auto tokens = scriptTokens (call.words.rest2);
    const auto& map = *call.processor.editorModel().map;
    // Stays without a value until one of the forms below matches, which is how an unknown form is
    // told from one that was carried out.
    std::optional<std::vector<std::int64_t>> ids;
    if (tokens.size() == 2 && tokens[0] == "source")
        ids = velmora::cue_ids_from_source (map, tokens[1]);
    else if (tokens.size() == 2 && tokens[0] == "lane")
        ids = velmora::cue_ids_in_lane (map, tokens[1]);
    else if (tokens.size() == 2 && tokens[0] == "section" && tokens[1] == "none")
        ids = velmora::cue_ids_in_section (map, std::nullopt);
    else if (tokens.size() == 2 && tokens[0] == "section")
    {
        const auto id = call.whole (tokens[1]);
        if (! id.has_value())
            return false;
        ids = velmora::cue_ids_in_section (map, *id);
    }
    if (! ids.has_value())
        return call.refuse ("select the markers of a source, a lane or a section");
    // The ids go to both the editor's selection and the list's ticks, since later rows work from
    // one or the other.
    call.processor.selectMarkers (*ids);
    list (call).tick_ids (*ids);
    return true;
}

bool shift (ScriptCall& call)
{
    const auto seconds = call.number (call.words.rest2);
    if (! seconds.has_value())
        return false;
    // The move acts on ticked rows, so the ticks are first set to the editor's selection;
    // otherwise older ticks would be moved. The number is read before this, so a bad one leaves
    // the ticks alone.
    list (call).tick_ids (call.processor.editorModel().selectedIds);
    return call.run (list (call).move_ticked_command (*seconds));
}

bool renameAll (ScriptCall& call)
{
    // Unlike shift, this takes the ticks as they stand and does not copy the editor's selection
    // first.
    return call.run (list (call).rename_ticked_command (call.words.rest2, 1));
}

constexpr ScriptRow rows[] {
    { "show", show },           { "hide", show },         { "float", window },       { "dock", window },
    { "sort", sort },           { "filter", filter },     { "name", names },         { "section", section },
    { "select-all", selectAll }, { "delete", remove },    { "start", start },        { "rounding", rounding },
    { "timecode", timecode },   { "select", select },     { "shift", shift },        { "rename-all", renameAll },
};

} // namespace

bool listLine (ScriptCall& call)
{
    return runScriptRow (call, call.words.word2, rows);
}

} // namespace vm_app
