// The families of the application layer's readers and handlers: the host's saved state applied
// and fetched after an edit, the REAPER records through the bridge in the stand-in REAPER, the
// UI script's lines through the text commands, and the settings file.

#include "tests/growth/families.h"

#include "app/processor/Processor.h"
#include "app/processor/RunCacheFolder.h"
#include "app/processor/SettingsText.h"
#include "app/reaper/ReaperBridge.h"
#include "app/reaper/ReaperProjectOf.h"
#include "app/script/ScriptLine.h"
#include "core/document/beat_map_file.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/grid_check.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "tests/app/state/state_map.h"
#include "tests/growth/repeating_song.h"
#include "tests/support/dense_map.h"
#include "tests/support/ended_run.h"
#include "tests/support/hostile_state.h"
#include "tests/support/map_builder.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/stand_in_reaper_host.h"
#include "tests/support/temp_folder.h"

#include "core/similar/similar_session.h"

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace velmora::growth
{
namespace
{

/** The saved-state tests' map of that many bars. */
BeatMap state_map_of (std::size_t bars = 8)
{
    return test::state_map (static_cast<int> (bars));
}

std::shared_ptr<const LoadedSong> song_of (BeatMap map)
{
    auto song = std::make_shared<LoadedSong>();
    song->map = std::make_shared<const BeatMap> (std::move (map));
    song->view = make_song_view (song->map, "song.wav", "");
    song->audioPath = "/music/song.wav";
    return song;
}

/** The state's texts with a kept member "zz" of the given JSON text in the map and the lanes. */
test::StateTexts with_kept (const std::string& member)
{
    auto texts = test::state_texts (state_map_of());
    texts.map = test::with_member (texts.map, "zz", member);
    texts.lanes = test::with_member (texts.lanes, "zz", member);
    return texts;
}

std::shared_ptr<vm_app::Processor> plugin_with_state (const std::vector<std::uint8_t>& chunk)
{
    std::shared_ptr<vm_app::Processor> processor = test::make_plugin();
    processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    if (! test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); }))
        throw std::runtime_error ("the state was not applied in time");
    if (processor->currentSong().first == nullptr)
        throw std::runtime_error ("the state was refused: " + processor->openError());
    return processor;
}

void add_marker (vm_app::Processor& processor, double t)
{
    if (! processor.run (AddMarker { t, "Edit", std::nullopt, "", 0 }, AddedAt::editor, false))
        throw std::runtime_error ("the edit was refused: " + processor.statusLine().toStdString());
}

/** The state of map with one object of n distinct kept names as the member "zz" of one of the
    map's own records ("doc", "source", or the first of "beats", "bars" or "sections"), of its
    lanes record when record is "lanes", or of the map itself when record is empty. */
test::StateTexts with_names_inside (const BeatMap& map, const std::string& record, std::size_t n)
{
    auto texts = test::state_texts (map);
    const auto names = test::unique_names_text (n, 16);
    if (record == "lanes")
    {
        texts.lanes = test::with_member (texts.lanes, "zz", names);
        return texts;
    }
    if (record.empty())
    {
        texts.map = test::with_member (texts.map, "zz", names);
        return texts;
    }
    auto document = Json::parse (texts.map, beat_map_nesting_limit);
    Json* holder = document.find (record);
    if (holder != nullptr && holder->kind() == Json::Kind::list)
        holder = holder->as_list().empty() ? nullptr : &holder->as_list().front();
    if (holder == nullptr || holder->kind() != Json::Kind::object)
        throw std::runtime_error ("the state's map holds no record \"" + record + "\"");
    holder->set ("zz", Json::parse (names, beat_map_nesting_limit));
    texts.map = document.dump();
    return texts;
}

/** The same, on the saved-state tests' map with a section. */
test::StateTexts with_names_inside (const std::string& record, std::size_t n)
{
    auto map = state_map_of();
    auto intro = test::section (1, 0.5, "Intro");
    intro.barId = 1;
    intro.onGrid = true;
    map.sections.push_back (std::move (intro));
    map.raise_next_ids();
    return with_names_inside (map, record, n);
}

/** Applying a state chunk: the host's call, then the message loop until the song is shown. */
Family state_apply (std::string count, std::function<test::StateTexts (std::size_t)> texts, std::size_t first,
                    std::size_t cap)
{
    Family family { "saved state", "apply: " + std::move (count), [texts] (std::size_t n) {
        auto chunk = std::make_shared<std::vector<std::uint8_t>> (test::state_chunk (texts (n)));
        return Step ([chunk] { (void) plugin_with_state (*chunk); });
    }, first, cap };
    family.processClock = true; // the state is read on a job thread
    return family;
}

/** The host's fetch of the state after a marker edit of the applied state; when later, after a
    second edit, once the first fetch has packed what the map keeps. */
Step fetch_step (const test::StateTexts& texts, bool later = false)
{
    auto processor = plugin_with_state (test::state_chunk (texts));
    add_marker (*processor, 2.0);
    if (later)
    {
        juce::MemoryBlock first;
        processor->getStateInformation (first);
        add_marker (*processor, 3.0);
    }
    return [processor] {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
    };
}

Family state_fetch (std::string count, std::function<test::StateTexts (std::size_t)> texts, std::size_t first,
                    std::size_t cap)
{
    Family family { "saved state", "fetch after an edit: " + std::move (count),
                    [texts] (std::size_t n) { return fetch_step (texts (n)); }, first, cap };
    family.processClock = true; // a fetch may wait for the writer's job
    return family;
}

/** The stand-in REAPER with a bridge connected to it, as the plug-in has it inside REAPER. */
struct BridgeScene
{
    test::StandInReaper reaper;
    test::StandInReaperHost host { reaper };
    vm_app::ReaperBridge bridge;

    BridgeScene()
    {
        reaper.extStateAnswersWholeLength = true;
        bridge.setIHostApplication (&host);
    }
    ~BridgeScene() { bridge.setIHostApplication (nullptr); }
    std::map<std::string, std::string>& values() { return reaper.current().state.extState["Velmora"]; }
};

BeatMap reaper_map (std::size_t bars, std::size_t markers)
{
    auto map = test::build_map (std::vector<test::BarSpec> (bars), 0.5, 0.5);
    map.doc.docId = "song";
    const double seconds = 2.0 * static_cast<double> (bars);
    for (std::size_t i = 0; i < markers; ++i)
        map.cues.push_back (test::cue (static_cast<std::int64_t> (i + 1),
                                       0.5 + seconds * static_cast<double> (i) / static_cast<double> (markers + 1),
                                       "Cue " + std::to_string (i + 1)));
    map.source.path = "/music/song.wav";
    return map;
}

/** An apply and a grid check through the bridge, after an apply before it; the request's
    consent is given only to the timed apply. */
Step reaper_step (BeatMap map, const std::function<void (BridgeScene&)>& prepare, reaper::ApplyRequest request = {})
{
    auto scene = std::make_shared<BridgeScene>();
    auto shared = std::make_shared<const BeatMap> (std::move (map));
    if (! reaper::apply_map (scene->bridge.project(), *shared, {}, {}).applied)
        throw std::runtime_error ("the first apply was refused");
    prepare (*scene);
    scene->reaper.calls.clear();
    scene->reaper.calls.shrink_to_fit();
    return [scene, shared, request] {
        const auto result = reaper::apply_map (scene->bridge.project(), *shared, {}, request);
        if (! result.applied)
            throw std::runtime_error ("the apply was refused: " + result.message);
        (void) reaper::check_grid (scene->bridge.project(), *shared, {}, 0.001);
        count_work (scene->reaper.calls.size());
    };
}

/** n markers after the song's, numbered far above its own; as the song's earlier applies' when
    earlier, else the user's. */
void add_markers (BridgeScene& scene, std::size_t n, bool earlier)
{
    auto& markers = scene.reaper.current().state.markers;
    std::string ids = scene.values()["markers:song"];
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto guid = "{grown-" + std::to_string (i) + "}";
        markers.push_back ({ false, 1000.0 + static_cast<double> (i), 1000.0 + static_cast<double> (i), "Mine",
                             1000000 + static_cast<int> (i), 0, guid });
        if (earlier)
            ids += ";" + guid;
    }
    scene.values()["markers:song"] = ids;
}

reaper::ApplyRequest consent_to_replace()
{
    reaper::ApplyRequest request;
    request.consent.replaceTempoMap = true;
    return request;
}

/** A value of n entries "<prefix><i>" joined with separator, distinct or else all the first
    one written as wide as the last, so that the value is as long and holds one entry. */
std::string entries (std::size_t n, const std::string& prefix, char separator, bool distinct = true)
{
    const std::string same = prefix + std::string (std::to_string (n > 0 ? n - 1 : 0).size(), '0') + separator;
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += distinct ? prefix + std::to_string (i) + separator : same;
    return text;
}

/** A standalone processor with a song open, for the script's lines. */
std::shared_ptr<vm_app::Processor> standalone_with (BeatMap map)
{
    std::shared_ptr<vm_app::Processor> processor = test::make_standalone();
    processor->songLoaded (song_of (std::move (map)), false);
    return processor;
}

Step script_step (std::shared_ptr<vm_app::Processor> processor, std::shared_ptr<std::vector<std::string>> lines)
{
    return [processor, lines] {
        std::string reply;
        for (const auto& line : *lines)
            if (! vm_app::runScriptLine (*processor, line, reply))
                throw std::runtime_error ("the line '" + line.substr (0, 60) + "' failed: " + reply);
    };
}

/** Find similar through the processor: the search on its job thread, then the match list, the
    status and the timeline's marks on the message thread. */
Step similar_step_of (std::shared_ptr<vm_app::Processor> processor)
{
    return [processor] {
        processor->editorModel().set_time_selection (16.0, 20.0);
        processor->findSimilar();
        if (! test::pump_until ([&] { return processor->runningSearch() == nullptr; }, 200000))
            throw std::runtime_error ("the search did not end");
        const auto& session = processor->similarSession();
        if (! session.result || ! session.result->message.empty())
            throw std::runtime_error ("the search found nothing: " + (session.result ? session.result->message : std::string()));
        (void) session.list_rows (processor->editorModel());
        (void) session.status_text();
        processor->showSimilar (true);
        processor->refreshSimilarMarks();
    };
}

Step similar_step (std::size_t seconds)
{
    return similar_step_of (standalone_with (repeating_song (seconds)));
}

/** Find similar after the user opened the map file of a song beside its audio of
    audio_seconds: the map's beats lie within the audio, but it says the song lasts seconds and
    holds its evidence for all of them. The open takes the audio for the song's length. */
Step similar_step_with_audio (std::size_t seconds, std::size_t audio_seconds)
{
    auto folder = std::make_shared<test::TempFolder> ("velmora-growth");
    const auto audio = folder->path() / "song.wav";
    test::write_tone (audio, static_cast<double> (audio_seconds));
    auto map = repeating_song (audio_seconds);
    test::make_writable (map);
    auto tempo = *map.tempo;
    TempoSegment segment;
    segment.t0 = 0.0;
    segment.t1 = static_cast<double> (audio_seconds);
    segment.q = 0.5;
    segment.bpm = 120.0;
    tempo.segments.push_back (segment);
    map.tempo = std::make_shared<const Tempo> (std::move (tempo));
    // The onsets of the whole declared song, and its beat and downbeat evidence as the analysis
    // leaves it, 50 frames a second.
    auto evidence = *repeating_song (seconds).evidence;
    evidence.fps = 50.0;
    evidence.nFrames = static_cast<std::int64_t> (seconds) * 50 + 1;
    evidence.logitRange = { -8.0, 8.0 };
    evidence.beat.bytes.assign (static_cast<std::size_t> (evidence.nFrames), 17);
    evidence.downbeat.bytes.assign (static_cast<std::size_t> (evidence.nFrames), 3);
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));
    map.source.durationSec = static_cast<double> (seconds);
    map.raise_next_ids();
    map.source.path = audio.string();
    const auto file = folder->path() / "song.velmora";
    std::ofstream (file, std::ios::binary) << map.to_json().dump_pretty() << "\n";

    std::shared_ptr<vm_app::Processor> processor = test::make_standalone();
    processor->openSong (file);
    if (! test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); }, 200000))
        throw std::runtime_error ("the map did not open in time");
    if (processor->currentSong().first == nullptr)
        throw std::runtime_error ("the map was refused: " + processor->openError());
    // Four searches, so that the step of a plain song takes milliseconds, not fractions of one.
    return [folder, step = similar_step_of (processor)] {
        for (int i = 0; i < 4; ++i)
            step();
    };
}

const std::string settings_head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n";
const std::string settings_tail = "</PROPERTIES>\r\n";

Step settings_step (std::string text)
{
    auto shared = std::make_shared<const std::string> (std::move (text));
    return [shared] {
        if (! vm_app::readSettingsText (*shared).has_value())
            throw std::runtime_error ("a settings text of " + std::to_string (shared->size()) + " bytes did not read");
    };
}

/** The sweep of a temporary folder holding the folder of an ended run with n files in it: a
    child process makes the folder and ends without removing it, as a killed run does. */
Step sweep_step (std::size_t n)
{
    auto root = std::make_shared<test::TempFolder> ("velmora-growth-sweep");
    const auto folder = test::folder_of_an_ended_run (root->path(), 0);
    if (folder.empty() || ! std::filesystem::is_directory (folder))
        throw std::runtime_error ("the run made no folder");
    for (std::size_t i = 0; i < n; ++i)
        std::ofstream (folder / ("entry" + std::to_string (i) + ".npy")) << "x";
    return [root, folder] {
        vm_app::sweepEndedRunFolders (root->path());
        if (std::filesystem::exists (folder))
            throw std::runtime_error ("the ended run's folder was not swept");
    };
}

} // namespace

std::vector<Family> app_families()
{
    std::vector<Family> families;

    // The saved state: kept members of the map and of its lanes, applied and fetched.
    const auto nested = [] (std::size_t n) { return with_kept (test::nested_text (n, 8)); };
    const auto deep = [] (std::size_t depth) { return with_kept (test::nested_text (2048, depth)); };
    const auto keys = [] (std::size_t n) { return with_kept (test::keys_text (n)); };
    // The markers lie before the first beat, where they need no place in the grid.
    const auto with_markers = [] (std::size_t n, bool kept) {
        auto map = state_map_of (64);
        for (std::size_t i = 0; i < n; ++i)
        {
            auto cue = test::cue (static_cast<std::int64_t> (i + 1), 0.4 * static_cast<double> (i) / static_cast<double> (n),
                                  "Cue " + std::to_string (i + 1));
            if (kept)
                cue.extras = KeptMembers ({ { "zz", Json (Json::List { Json (0), Json (1) }) } });
            map.cues.push_back (std::move (cue));
        }
        map.raise_next_ids();
        return test::state_texts (map);
    };
    const auto markers = [with_markers] (std::size_t n) { return with_markers (n, false); };
    const auto kept_on_markers = [with_markers] (std::size_t n) { return with_markers (n, true); };
    const auto kept_on_bars = [] (std::size_t n) {
        auto map = state_map_of (n);
        auto bars = *map.bars;
        for (auto& bar : bars)
            bar.extras = KeptMembers ({ { "zz", Json (0) } });
        map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));
        return test::state_texts (map);
    };
    const auto deep_objects = [] (std::size_t depth) {
        std::string one = "0";
        for (std::size_t i = 0; i < depth; ++i)
            one = "{\"a\":" + one + "}";
        std::string text = "[";
        for (std::size_t i = 0; i < 2048; ++i)
            text += (i == 0 ? "" : ",") + one;
        return with_kept (text + "]");
    };
    const auto keys_of_a_marker = [] (std::size_t n) {
        auto map = state_map_of();
        auto cue = test::cue (1, 0.25, "Cue");
        Json::Object kept;
        for (std::size_t i = 0; i < n; ++i)
            kept.emplace_back ("k" + std::to_string (i), Json (Json::List { Json (0) }));
        cue.extras = KeptMembers (std::move (kept));
        map.cues.push_back (std::move (cue));
        map.raise_next_ids();
        return test::state_texts (map);
    };
    const auto names = [] (std::size_t n) { return with_kept (test::repeated_names_text (16, n, 16)); };
    families.push_back (state_apply ("nested kept lists (depth 8)", nested, 256, 1 << 17));
    families.push_back (state_fetch ("nested kept lists (depth 8)", nested, 256, 1 << 17));
    families.push_back (state_fetch ("kept nesting depth (x2048 lists)", deep, 8, 60));
    families.push_back (state_fetch ("distinct kept keys", keys, 256, 1 << 20));
    families.push_back (state_fetch ("kept nested objects (x2048)", deep_objects, 8, 60));
    families.push_back (state_fetch ("distinct kept names in objects", names, 256, 1 << 16));
    families.push_back (state_apply ("kept keys of one marker", keys_of_a_marker, 1024, 1 << 19));
    families.push_back (state_fetch ("kept keys of one marker", keys_of_a_marker, 1024, 1 << 19));
    Family applyMarkers = state_apply ("markers", markers, 256, markers_cap);
    applyMarkers.known = "applying a state of 80 000 markers peaks at about 223 MB, past the memory aim";
    families.push_back (std::move (applyMarkers));
    families.push_back (state_fetch ("markers", markers, 256, markers_cap));
    families.push_back (state_fetch ("markers with kept members", kept_on_markers, 256, markers_cap));
    // Nearly twelve hours of the saved-state tests' bars, 2 s each: the longest song the evidence admits.
    families.push_back (state_fetch ("bars with kept members", kept_on_bars, 256, 21504));

    // Distinct kept names in one object, at the map's top and inside each of its own records,
    // fetched after a second edit: what the map keeps was packed at the first fetch, wherever it
    // is kept, so the fetch costs at most twice what the same names cost at the top. Copying
    // the names at every fetch grows only linearly, which the ratios alone would pass.
    for (const std::string record : { "", "doc", "source", "beats", "bars", "sections" })
    {
        Family family { "saved state",
                        "later fetch: distinct kept names " + (record.empty() ? std::string ("at the map's top") : "inside \"" + record + "\""),
                        [record] (std::size_t n) { return fetch_step (with_names_inside (record, n), true); }, 1 << 15, 1 << 18 };
        family.processClock = true;
        if (! record.empty())
            family.plain = [] (std::size_t n) { return fetch_step (with_names_inside ("", n), true); };
        families.push_back (std::move (family));
    }

    // The same names against a song of a minute without them: once packed, what a map keeps
    // costs a fetch after an edit no more than the map's own fetch again, wherever it is kept,
    // the host's block being the one copy a fetch makes of it.
    const auto minute = std::make_shared<const BeatMap> (test::dense_map (60.0));
    for (const std::string record : { "", "doc", "lanes" })
    {
        Family family { "saved state",
                        "later fetch: distinct kept names " + (record.empty() ? std::string ("at the top") : "in \"" + record + "\"")
                            + " of a minute's map, against the map alone",
                        [record, minute] (std::size_t n) { return fetch_step (with_names_inside (*minute, record, n), true); },
                        1 << 16, 1 << 19 };
        family.processClock = true;
        family.plain = [minute] (std::size_t) { return fetch_step (test::state_texts (*minute), true); };
        family.known = "the host's block, new memory at each fetch, is the one copy made of the kept bytes, and "
                       "touching its 1.4 MB the first time costs about as much again as the map alone's fetch "
                       "(2.0 to 2.4 times it here)";
        families.push_back (std::move (family));
    }

    // The longest value the bridge reads: the caps of the families of one growing value.
    constexpr auto value_cap = static_cast<std::size_t> (vm_app::ReaperBridge::ProjectOf::extStateLimit);

    // The REAPER records through the bridge: the apply's own markers, then the records of a
    // shared project that grow whatever the song. Each counts its calls into REAPER, which may
    // grow with what the project lists one call at a time, but not with the entries of a value
    // the bridge reads in one call: a large cost for each entry of a value at its cap does not
    // show in the ratios of CPU times.
    const auto reaper_family = [&families] (std::string count, std::function<Step (std::size_t)> make, std::size_t first,
                                            std::size_t cap, double callsPerItem, bool formatCap) {
        Family family { "REAPER bridge", std::move (count), std::move (make), first, cap };
        family.formatCap = formatCap;
        family.work = "REAPER calls";
        family.workPerItem = callsPerItem;
        families.push_back (std::move (family));
    };
    // The markers are put into the project as they stand: the stand-in REAPER's own numbering
    // looks for the lowest free number through every marker, which adding thousands would time.
    // A project of 65 536 markers is more than any user's; the apply refuses a few times that.
    reaper_family ("markers of the user's in the project", [] (std::size_t n) {
        return reaper_step (reaper_map (32, 4), [n] (BridgeScene& scene) { add_markers (scene, n, false); });
    }, 1024, 1 << 16, 16.0, false);
    reaper_family ("markers of earlier applies", [] (std::size_t n) {
        return reaper_step (reaper_map (32, 4), [n] (BridgeScene& scene) { add_markers (scene, n, true); });
    }, 1024, 1 << 16, 16.0, false);
    reaper_family ("bars (tempo markers)", [] (std::size_t n) {
        return reaper_step (reaper_map (n, 4), [] (BridgeScene&) {});
    }, 64, 1 << 16, 4.0, false);
    // Families of one value growing to the bridge's cap, where the table says how the cap would
    // stand. A value of distinct entries costs at most twice what the same value of one entry
    // repeated costs: its work is in reading the value, not in telling its pieces apart.
    const auto distinct_family = [&reaper_family, &families] (std::string count, std::function<Step (std::size_t, bool)> make,
                                                              std::size_t first, std::size_t cap) {
        reaper_family (std::move (count), [make] (std::size_t n) { return make (n, true); }, first, cap, 0.0, true);
        families.back().plain = [make] (std::size_t n) { return make (n, false); };
    };
    distinct_family ("distinct stored songs", [] (std::size_t n, bool distinct) {
        return reaper_step (reaper_map (32, 4), [n, distinct] (BridgeScene& scene) {
            scene.values()["songs"] = "song;" + entries (n, "s", ';', distinct);
        });
    }, 256, value_cap / 9);
    distinct_family ("distinct earlier marker ids", [] (std::size_t n, bool distinct) {
        return reaper_step (reaper_map (32, 4), [n, distinct] (BridgeScene& scene) {
            scene.values()["markers:song"] = entries (n, "{guid-", ';', distinct);
        });
    }, 256, value_cap / 14);
    // The song's own two values and the two of the applies before songs were told apart.
    distinct_family ("distinct earlier marker ids (in all four values)", [] (std::size_t n, bool distinct) {
        return reaper_step (reaper_map (32, 4), [n, distinct] (BridgeScene& scene) {
            const char* keys[] = { "markers:song", "markers_before:song", "markers", "markers_before" };
            for (std::size_t k = 0; k < 4; ++k)
                scene.values()[keys[k]] = entries (n, "{guid-" + std::to_string (k) + "-", ';', distinct);
        });
    }, 256, value_cap / 16);
    reaper_family ("tempo map history entries", [] (std::size_t n) {
        return reaper_step (reaper_map (32, 4), [n] (BridgeScene& scene) {
            scene.values()["tempo_map_before:song"] = entries (n, "0.0 120.0 4 4 ", '|');
        });
    }, 256, value_cap / 22, 0.0, true);
    reaper_family ("other songs' tempo maps", [] (std::size_t n) {
        return reaper_step (reaper_map (32, 4), [n] (BridgeScene& scene) {
            std::string songs = "song;";
            for (std::size_t i = 0; i < n; ++i)
            {
                const auto key = "s" + std::to_string (i);
                songs += key + ";";
                scene.values()["tempo_map:" + key] = "1.0 100.0 3 4 0;";
            }
            scene.values()["songs"] = songs;
            // A tempo map of no song's, so every song's is looked at.
            scene.values()["tempo_map:song"] = "";
        }, consent_to_replace());
    }, 64, value_cap / 9, 0.0, true);
    families.back().known = "the other songs' tempo maps, one value each, peak at 326 MB at the bridge's longest "
                            "list of songs, past the memory aim";

    // Families whose cap is the format's own, where the table says how the cap would stand.
    const auto at_format_cap = [&families] (Family family) {
        family.formatCap = true;
        families.push_back (std::move (family));
    };

    // Find similar of a 4-second selection over a song whose length grows, up to 12 hours.
    Family similar { "find similar", "song seconds (repeating rhythm)", similar_step, 64, 43200 };
    similar.processClock = true;
    families.push_back (similar);

    // The same search after the map is opened beside its audio of 30 seconds, the map saying
    // its song lasts up to 12 hours and holding its evidence for all of them: the audio sets
    // what is searched, which costs at most twice what the same song's plain map costs.
    constexpr std::size_t audio_seconds = 30;
    Family longer { "find similar", "declared song seconds past 30 s of audio", [] (std::size_t n) {
        return similar_step_with_audio (n, audio_seconds);
    }, 5400, 43200 };
    longer.processClock = true;
    longer.plain = [] (std::size_t) { return similar_step_with_audio (audio_seconds, audio_seconds); };
    families.push_back (longer);

    // One edit of a map whose markers grow: what each line of a script costs.
    families.push_back ({ "edit", "markers of the map (16 added)", [] (std::size_t n) {
        auto map = state_map_of (64);
        for (std::size_t i = 0; i < n; ++i)
            map.cues.push_back (test::cue (static_cast<std::int64_t> (i + 1), 0.4 * static_cast<double> (i) / static_cast<double> (n),
                                           "Cue " + std::to_string (i + 1)));
        map.raise_next_ids();
        auto processor = standalone_with (std::move (map));
        return Step ([processor] {
            for (int i = 0; i < 16; ++i)
                add_marker (*processor, 2.0 + 0.1 * i);
        });
    }, 1024, markers_cap });

    // The UI script's lines through the text commands, as the runner hands them on, to the
    // longest script a user runs: the time aim is for each line.
    Family script { "UI script", "marker lines", [] (std::size_t n) {
        auto lines = std::make_shared<std::vector<std::string>>();
        for (std::size_t i = 0; i < n; ++i)
            lines->push_back ("marker " + std::to_string (1.0 + 100.0 * static_cast<double> (i) / static_cast<double> (n)) + " Cue "
                              + std::to_string (i));
        return script_step (standalone_with (state_map_of (64)), lines);
    }, 16, 80000 };
    script.aimPerItem = true;
    script.known = "each marker line still sorts and checks the chunks of the whole marker list, though the markers "
                   "are now found by id and by time: 9 s for 40 000 lines here, growing as the power 1.7";
    families.push_back (std::move (script));

    // The sweep of the temporary space at every start, through the folder of an ended run.
    Family sweep { "run folder sweep", "files in an ended run's folder", sweep_step, 256, 1 << 16 };
    sweep.known = "the sweep removes an ended run's files one by one at the start, in step with them: about 1.4 s for 65 536";
    families.push_back (std::move (sweep));

    // The settings file, up to the longest text that is read.
    at_format_cap ({ "settings file", "elements", [] (std::size_t n) {
        std::string text = settings_head;
        for (std::size_t i = 0; i < n; ++i)
            text += "  <VALUE name=\"nudgeSeconds\" val=\"0.01\"/>\r\n";
        return settings_step (text + settings_tail);
    }, 256, vm_app::settingsLargestText / 48 });
    at_format_cap ({ "settings file", "distinct keys", [] (std::size_t n) {
        std::string text = settings_head;
        for (std::size_t i = 0; i < n; ++i)
            text += "  <VALUE name=\"k" + std::to_string (i) + "\" val=\"0\"/>\r\n";
        return settings_step (text + settings_tail);
    }, 256, vm_app::settingsLargestText / 40 });
    at_format_cap ({ "settings file", "value length", [] (std::size_t n) {
        return settings_step (settings_head + "  <VALUE name=\"zz\" val=\"" + std::string (n, 'x') + "\"/>\r\n" + settings_tail);
    }, 1 << 12, vm_app::settingsLargestText - 200 });
    return families;
}

} // namespace velmora::growth
