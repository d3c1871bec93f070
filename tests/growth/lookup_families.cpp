// The families of look-ups inside a loop over the map: a section's nearest bar, a name's group
// in the name filter, the marker a command or a script line names by its id, the list row of a
// selected marker, and the host's fetch of a map that keeps members on every beat.

#include "tests/growth/families.h"

#include "app/processor/Processor.h"
#include "app/script/ScriptLine.h"
#include "core/editing/edit_history.h"
#include "core/markerlist/marker_list_model.h"
#include "core/markerlist/name_groups.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "tests/app/state/state_map.h"
#include "tests/support/hostile_state.h"
#include "tests/support/map_builder.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace velmora::growth
{
namespace
{

/** n bars of 4/4 at 120 bpm from 0 s, each with a section at its start. */
BeatMap sections_on_bars (std::size_t n)
{
    auto map = test::build_map (std::vector<test::BarSpec> (n), 0.0, 0.5);
    for (std::size_t k = 0; k < n; ++k)
    {
        auto section = test::section (static_cast<std::int64_t> (k + 1), 2.0 * static_cast<double> (k), "Part");
        section.barId = static_cast<std::int64_t> (k + 1);
        section.onGrid = true;
        map.sections.push_back (std::move (section));
    }
    map.raise_next_ids();
    return map;
}

/** A map of 64 bars with n markers in time order, ids 1 to n, each named distinctly. */
BeatMap map_with_markers (std::size_t n, const std::string& prefix = "Cue ")
{
    auto map = test::state_map (64);
    for (std::size_t i = 0; i < n; ++i)
        map.cues.push_back (test::cue (static_cast<std::int64_t> (i + 1), 0.4 * static_cast<double> (i) / static_cast<double> (n),
                                       prefix + std::to_string (i + 1) + "x"));
    map.raise_next_ids();
    return map;
}

/** An edit history whose current snapshot came from an edit, so that the next edit is checked
    by what it changes. */
std::shared_ptr<EditHistory> history_after_an_edit (BeatMap map)
{
    auto history = std::make_shared<EditHistory> (200);
    history->reset (std::make_shared<const BeatMap> (std::move (map)));
    if (! history->apply (AddMarker { 1.0, "First", std::nullopt, "", 0 }, false).applied)
        throw std::runtime_error ("the first edit was refused");
    return history;
}

void apply_or_throw (EditHistory& history, const Command& command)
{
    const auto outcome = history.apply (command, false);
    if (! outcome.applied)
        throw std::runtime_error ("the edit was refused: " + outcome.refusal);
}

std::shared_ptr<vm_app::Processor> standalone_showing (BeatMap map)
{
    std::shared_ptr<vm_app::Processor> processor = test::make_standalone();
    auto song = std::make_shared<LoadedSong>();
    song->map = std::make_shared<const BeatMap> (std::move (map));
    song->view = make_song_view (song->map, "song.wav", "");
    song->audioPath = "/music/song.wav";
    processor->songLoaded (song, false);
    return processor;
}

void run_line (vm_app::Processor& processor, const std::string& line)
{
    std::string reply;
    if (! vm_app::runScriptLine (processor, line, reply))
        throw std::runtime_error ("the line '" + line.substr (0, 60) + "' failed: " + reply);
}

/** The script's lines over a standalone processor with n markers; `lines` gives line i. */
Family script_family (std::string count, std::function<std::vector<std::string> (std::size_t)> lines, std::size_t cap)
{
    return { "UI script", std::move (count), [lines] (std::size_t n) {
        auto processor = standalone_showing (map_with_markers (n));
        auto text = std::make_shared<std::vector<std::string>> (lines (n));
        return Step ([processor, text] {
            for (const auto& line : *text)
                run_line (*processor, line);
        });
    }, 256, cap };
}

std::string command_line (const std::string& json)
{
    return "command " + json;
}

/** The plug-in with the state of map applied, and one marker edit made since. */
std::shared_ptr<vm_app::Processor> plugin_after_an_edit (const BeatMap& map)
{
    std::shared_ptr<vm_app::Processor> processor = test::make_plugin();
    const auto chunk = test::state_chunk (test::state_texts (map));
    processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    if (! test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); }))
        throw std::runtime_error ("the state was not applied in time");
    if (processor->currentSong().first == nullptr)
        throw std::runtime_error ("the state was refused: " + processor->openError());
    if (! processor->run (AddMarker { 2.0, "Edit", std::nullopt, "", 0 }, AddedAt::editor, false))
        throw std::runtime_error ("the edit was refused");
    return processor;
}

// Kept members of each beat: 2,500 bars of them make the 2.56 million of a state of about 1 MB.
constexpr int kept_per_beat = 256;

Step fetch_step (bool kept, std::size_t bars)
{
    auto map = test::state_map (static_cast<int> (bars));
    if (kept)
    {
        Json::Object members;
        for (int k = 0; k < kept_per_beat; ++k)
            members.emplace_back ("k" + std::to_string (k), Json (0));
        const KeptMembers extras (std::move (members));
        auto beats = *map.beats;
        for (auto& beat : beats)
            beat.extras = extras;
        map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    }
    auto processor = plugin_after_an_edit (map);
    return [processor] {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
    };
}

} // namespace

std::vector<Family> lookup_families()
{
    std::vector<Family> families;

    // One marker edit checks every section against the bars: each finds its nearest bar by a
    // search, so sections and bars grown together cost their count and its log.
    families.push_back ({ "edit", "sections and bars (one marker edit)", [] (std::size_t n) {
        auto history = history_after_an_edit (sections_on_bars (n));
        return Step ([history] { apply_or_throw (*history, AddMarker { 3.0, "Edit", std::nullopt, "", 0 }); });
    }, 1024, 1 << 17 });

    // Unticking one group of the name filter with n distinct names, and showing every name again.
    families.push_back ({ "marker list", "distinct names (one group unticked)", [] (std::size_t n) {
        auto model = std::make_shared<MarkerListModel>();
        model->rebuild (std::make_shared<const BeatMap> (map_with_markers (n, "Take ")));
        auto keys = std::make_shared<std::vector<std::string>> (model->name_groups());
        keys->erase (keys->begin());
        return Step ([model, keys] {
            model->set_name_filter (*keys);
            model->set_name_filter (std::nullopt);
        });
    }, 1024, 1 << 16 });

    // velmora-edit's commands through an edit history, one naming each of n markers.
    families.push_back ({ "edit history", "rename commands over as many markers", [] (std::size_t n) {
        auto history = history_after_an_edit (map_with_markers (n));
        return Step ([history, n] {
            for (std::size_t i = 1; i <= n; ++i)
                apply_or_throw (*history, RenameMarker { static_cast<std::int64_t> (i), "R" + std::to_string (i) });
        });
    }, 256, 1 << 16 });
    families.push_back ({ "edit history", "delete commands over as many markers", [] (std::size_t n) {
        auto history = history_after_an_edit (map_with_markers (n));
        return Step ([history, n] {
            for (std::size_t i = 1; i <= n; ++i)
                apply_or_throw (*history, DeleteMarkers { { static_cast<std::int64_t> (i) } });
        });
    }, 256, 1 << 16 });

    // The UI script's lines that name markers, one for each of n markers.
    families.push_back (script_family ("rename lines over as many markers", [] (std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 1; i <= n; ++i)
            lines.push_back (command_line (R"({"cmd":"RenameMarker","id":)" + std::to_string (i) + R"(,"name":"R"})"));
        return lines;
    }, 81920));
    families.push_back (script_family ("move lines over as many markers", [] (std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 1; i <= n; ++i)
            lines.push_back (command_line (R"({"cmd":"MoveMarker","id":)" + std::to_string (i) + R"(,"t":)"
                                           + std::to_string (0.4 * static_cast<double> (i) / static_cast<double> (n) + 0.0001) + "}"));
        return lines;
    }, 81920));
    families.push_back (script_family ("select and delete lines over as many markers", [] (std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 1; i <= n; ++i)
        {
            lines.push_back ("select " + std::to_string (i));
            lines.push_back ("delete");
        }
        return lines;
    }, 81920));

    // Selecting each of n markers with the list shown: the list ticks the selection and finds
    // its row, as the panel does at each change of the selection.
    families.push_back ({ "UI script", "select lines with the list shown", [] (std::size_t n) {
        auto processor = standalone_showing (map_with_markers (n));
        processor->setListShown (true);
        return Step ([processor, n] {
            auto& list = processor->markerListModel();
            for (std::size_t i = 1; i <= n; ++i)
            {
                run_line (*processor, "select " + std::to_string (i));
                list.tick_ids (processor->editorModel().selectedIds);
                if (! list.row_of (static_cast<std::int64_t> (i)).has_value())
                    throw std::runtime_error ("the selected marker has no row");
            }
        });
    }, 256, 81920 });

    // Marker lines on a 10-minute map, to 80 k lines.
    families.push_back ({ "UI script", "marker lines on a 10-minute map", [] (std::size_t n) {
        auto processor = standalone_showing (test::state_map (300));
        auto lines = std::make_shared<std::vector<std::string>>();
        for (std::size_t i = 0; i < n; ++i)
            lines->push_back ("marker " + std::to_string (1.0 + 590.0 * static_cast<double> (i) / static_cast<double> (n)) + " Cue "
                              + std::to_string (i));
        return Step ([processor, lines] {
            for (const auto& line : *lines)
                run_line (*processor, line);
        });
    }, 256, 81920 });

    // The host's fetch after an edit of a map keeping a member on every beat, against the
    // same map without them.
    Family kept { "saved state", "fetch after an edit: 256 kept members on every beat (bars)",
                  [] (std::size_t n) { return fetch_step (true, n); }, 64, 1 << 11 };
    kept.processClock = true; // a fetch may wait for the writer's job
    kept.plain = [] (std::size_t n) { return fetch_step (false, n); };
    kept.known = "each beat's kept text, under the 4096 bytes that are packed once, is written and packed again into "
                 "the map's own pieces at every fetch: about 13 times the plain map's fetch at 2,048 bars";
    families.push_back (kept);

    // What is left of these lines' cost is each edit's walk over the chunks of its snapshots'
    // marker lists, not the look-up of the marker it names.
    const std::string chunkWalks = "each edit still sorts, checks and numbers the chunks of its snapshot's whole marker "
                                   "list, so these lines grow about as the square of the markers";
    for (auto& family : families)
        if (family.count.find ("over as many markers") != std::string::npos || family.count == "marker lines on a 10-minute map")
            family.known = chunkWalks;
    return families;
}

} // namespace velmora::growth
