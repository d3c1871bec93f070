// The REAPER side's three costs. The placement refresh that runs ten times a second on
// REAPER's interface thread, over a track of 1000 items (200 files) whose verdicts are cached, in the
// plug-in processor inside the stand-in REAPER (whose call log is part of the figure, so the
// track's reading alone is printed too); a forced content check of a 1 GB file; and the apply
// of a 3-hour map into a project that only keeps what it is given, and of a short map into a
// project whose record lists 100,000 songs. Then the apply record through the bridge in the
// stand-in REAPER: the longest value of a real record (a three-hour song with thousands of
// regions and markers), which the bridge's cap on a value is sized from, and an apply into a
// shared project holding a value at that cap under the markers or the songs key, and values at
// the cap made of distinct short pieces (marker ids, song keys) through each step that reads
// them: an apply, the consent question, a grid check ("bench_reaper record" runs these alone).
// Aims: the refresh under 1 ms, the hash under 1 s, the apply under 50 ms, the apply over the
// long list under 500 ms, every step beside a value at the cap under 1 s and 200 MB.

#include "app/processor/Processor.h"
#include "app/reaper/ReaperBridge.h"
#include "app/reaper/ReaperHost.h"
#include "app/reaper/ReaperProjectOf.h"
#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "core/hash/sha256.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/grid_check.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "tests/support/long_song_map.h"
#include "tests/support/map_builder.h"
#include "tests/support/processor_maker.h"
#include "tests/support/stand_in_reaper_host.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string_view>

namespace
{

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;
using velmora::bench::reset_peak;
using velmora::bench::status_kib;

/** A project that keeps what the apply writes and answers at once: the apply's own cost. */
class KeepingProject final : public velmora::reaper::Project
{
public:
    std::vector<velmora::reaper::TempoMarker> tempo;
    std::vector<velmora::reaper::ProjectMarker> markers;
    std::map<std::string, std::string> ext;
    int nextNumber = 1;

    int count_tempo_markers() override { return static_cast<int> (tempo.size()); }
    velmora::reaper::TempoMarker tempo_marker (int index) override { return tempo[static_cast<std::size_t> (index)]; }
    bool delete_tempo_marker (int index) override
    {
        tempo.erase (tempo.begin() + index);
        return true;
    }
    bool add_tempo_marker (int measure, double beat, double bpm, int numerator, int denominator) override
    {
        tempo.push_back ({ 0.0, measure, beat, bpm, numerator, denominator, false });
        return true;
    }
    double measure_start (int) override { return 0.0; }
    std::string format_position (int) override { return {}; }
    int count_markers() override { return static_cast<int> (markers.size()); }
    velmora::reaper::ProjectMarker marker (int index) override
    {
        return index < count_markers() ? markers[static_cast<std::size_t> (index)] : velmora::reaper::ProjectMarker {};
    }
    bool delete_marker (int index) override
    {
        markers.erase (markers.begin() + index);
        return true;
    }
    int add_marker (bool region, double start, double end, const std::string& name, int colour) override
    {
        const int number = nextNumber++;
        markers.push_back ({ region, start, end, name, number, colour, "{guid-" + std::to_string (number) + "}" });
        return number;
    }
    int native_colour (int red, int green, int blue) override { return (red | green << 8 | blue << 16) | 0x1000000; }
    std::string ext_state (const std::string& key) override { return ext[key]; }
    int set_ext_state (const std::string& key, const std::string& value) override
    {
        ext[key] = value;
        return 1;
    }
    int count_items() override { return 0; }
    velmora::reaper::ItemHandle item (int) override { return nullptr; }
    double item_beat_attach_mode (velmora::reaper::ItemHandle) override { return -1.0; }
    bool set_item_beat_attach_mode (velmora::reaper::ItemHandle, double) override { return true; }
    double timebase() override { return 0.0; }
    int timebase_flags() override { return 0; }
    bool has_command (int) override { return true; }
    void run_command (int) override {}
    void begin_undo() override {}
    void end_undo (const std::string&) override {}
    std::string undo_label() override { return {}; }
    bool undo() override { return false; }
    void prevent_refresh (bool) override {}
    void refresh() override {}
};

/** Three hours of 4/4 around 120 bpm, every beat nudged a little, with sections and markers. */
velmora::BeatMap three_hour_map()
{
    std::mt19937 random (44);
    std::uniform_real_distribution<double> nudge (-0.004, 0.004);
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (5400), 0.5, 0.5);
    auto beats = *map.beats;
    for (std::size_t i = 1; i < beats.size(); ++i)
        beats[i].t += nudge (random);
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
    for (int i = 0; i < 90; ++i)
        map.sections.push_back (velmora::test::section (i + 1, 120.0 * i, "Part " + std::to_string (i + 1), "#E69F00"));
    for (int i = 0; i < 2000; ++i)
        map.cues.push_back (velmora::test::cue (i + 1, 5.0 * i + 1.0, "Cue " + std::to_string (i + 1)));
    return map;
}

void bench_refresh (const velmora::test::TempFolder& folder)
{
    velmora::test::StandInReaper reaper;
    velmora::test::StandInReaperHost host { reaper };
    auto& track = reaper.addTrack (reaper.current(), { "VST3: Velmora (Velmora)" });
    reaper.parentTrack = &track;
    reaper.parentProject = &reaper.current();
    // 200 files in 1000 items: more distinct files than the cache's 256 would be checked anew.
    for (int i = 0; i < 1000; ++i)
    {
        const auto file = folder.path() / ("take " + std::to_string (i % 200) + ".wav");
        auto& source = reaper.addSource (reaper.current(), "WAVE", file.string(), 200.0);
        reaper.addItem (reaper.current(), track, 10.0 * i, 200.0, &source);
    }
    auto processor = velmora::test::make_plugin();
    processor->getVST3ClientExtensions()->setIHostApplication (&host);

    auto song = std::make_shared<velmora::LoadedSong>();
    auto map = std::make_shared<velmora::BeatMap> (velmora::test::build_map (std::vector<velmora::test::BarSpec> (100), 0.5, 0.5));
    map->source.path = (folder.path() / "song.wav").string();
    map->source.fileSha256 = std::string (64, 'a');
    map->source.durationSec = 200.0;
    song->map = map;
    song->view = velmora::make_song_view (song->map, "song.wav", "");
    processor->publishSong (song);

    processor->refreshPlacement (false); // fills the cache
    std::vector<double> refresh;
    std::vector<double> reading;
    auto* bridge = dynamic_cast<vm_app::ReaperHost*> (processor->getVST3ClientExtensions());
    for (int round = 0; round < 50; ++round)
    {
        reaper.calls.clear();
        auto start = Clock::now();
        processor->refreshPlacement (false);
        refresh.push_back (ms_since (start));
        reaper.calls.clear();
        start = Clock::now();
        const auto items = bridge->trackItems();
        reading.push_back (ms_since (start));
    }
    std::printf ("refreshPlacement, 1000 items with cached verdicts: %.3f ms (median of 50; reading the track through "
                 "the stand-in alone %.3f ms; %zu verdicts cached)\n",
                 median (refresh), median (reading), processor->cachedItemFiles());
}

void bench_hash (const velmora::test::TempFolder& folder)
{
    const auto file = folder.path() / "one gigabyte.wav";
    {
        std::ofstream out (file, std::ios::binary);
        std::vector<char> block (1 << 20);
        std::mt19937 random (7);
        for (auto& byte : block)
            byte = static_cast<char> (random());
        for (int i = 0; i < 1024; ++i)
            out.write (block.data(), static_cast<std::streamsize> (block.size()));
    }
    std::vector<double> times;
    for (int round = 0; round < 3; ++round)
    {
        const auto start = Clock::now();
        const auto digest = velmora::sha256_file (file);
        times.push_back (ms_since (start));
        if (! digest.has_value())
            std::printf ("the file could not be hashed\n");
    }
    std::printf ("forced content check of a 1 GB file: %.0f ms (median of 3, the file in the page cache)\n", median (times));
}

void bench_apply()
{
    const auto map = three_hour_map();
    velmora::Placement placement;
    placement.songZero = 1.0;
    std::vector<double> times;
    velmora::reaper::ApplyResult result;
    for (int round = 0; round < 9; ++round)
    {
        KeepingProject project;
        const auto start = Clock::now();
        result = velmora::reaper::apply_map (project, map, placement, {});
        times.push_back (ms_since (start));
    }
    std::printf ("apply_map of a 3-hour map (%llu bars, %llu tempo markers, %llu regions, %llu markers): %.1f ms "
                 "(median of 9)\n",
                 static_cast<unsigned long long> (result.barCount), static_cast<unsigned long long> (result.tempoMarkerCount),
                 static_cast<unsigned long long> (result.regionCount), static_cast<unsigned long long> (result.markerCount),
                 median (times));
}

void bench_long_song_list()
{
    // A project file can carry any list; 100,000 short keys make a value of about 689 KB.
    std::string songs;
    for (int i = 0; i < 100000; ++i)
        songs += "s" + std::to_string (i) + ";";
    const auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (100), 0.5, 0.5);
    std::vector<double> times;
    for (int round = 0; round < 3; ++round)
    {
        KeepingProject project;
        project.ext["songs"] = songs;
        const auto start = Clock::now();
        (void) velmora::reaper::apply_map (project, map, {}, {});
        times.push_back (ms_since (start));
    }
    std::printf ("apply_map into a record of 100,000 songs (%zu KB): %.1f ms (median of 3; aim under 500 ms)\n",
                 songs.size() / 1000, median (times));
}

/** The stand-in REAPER with a bridge connected to it, as the plug-in has it inside REAPER. */
struct BridgeScene
{
    velmora::test::StandInReaper reaper;
    velmora::test::StandInReaperHost host { reaper };
    vm_app::ReaperBridge bridge;

    BridgeScene()
    {
        reaper.extStateAnswersWholeLength = true;
        bridge.setIHostApplication (&host);
    }
    std::map<std::string, std::string>& values() { return reaper.current().state.extState["Velmora"]; }
};

void bench_real_record()
{
    const auto map = velmora::test::three_hour_map_with_markers();
    BridgeScene scene;
    velmora::reaper::ApplyResult result;
    // The first apply and eight more fill every history.
    for (int apply = 0; apply < 9; ++apply)
        result = velmora::reaper::apply_map (scene.bridge.project(), map, {}, {});
    std::string longestKey;
    std::size_t longest = 0;
    for (const auto& [key, value] : scene.values())
        if (value.size() > longest)
        {
            longest = value.size();
            longestKey = key;
        }
    const auto cap = static_cast<double> (vm_app::ReaperBridge::ProjectOf::extStateLimit);
    std::printf ("the longest value of a real record (a 3-hour song, %llu tempo markers, %llu regions and %llu markers, "
                 "9 applies): \"%s\", %zu bytes; the bridge's cap of %.0f MiB is %.1f times it\n",
                 static_cast<unsigned long long> (result.tempoMarkerCount), static_cast<unsigned long long> (result.regionCount),
                 static_cast<unsigned long long> (result.markerCount), longestKey.c_str(), longest, cap / 1048576.0,
                 cap / static_cast<double> (longest));
}

void bench_value_at_the_cap (const char* key, std::string_view unit)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (100), 0.5, 0.5);
    map.doc.docId = "song";
    for (std::int64_t i = 0; i < 20; ++i)
        map.cues.push_back (velmora::test::cue (i + 1, 1.0 + 9.0 * static_cast<double> (i), "Cue " + std::to_string (i + 1)));
    const auto cap = static_cast<std::size_t> (vm_app::ReaperBridge::ProjectOf::extStateLimit);
    std::vector<double> times;
    std::vector<double> peaks;
    bool applied = true;
    for (int round = 0; round < 3; ++round)
    {
        BridgeScene scene;
        applied = velmora::reaper::apply_map (scene.bridge.project(), map, {}, {}).applied && applied;
        // As long as the bridge reads: one byte less than its cap.
        std::string value;
        value.reserve (cap + unit.size());
        while (value.size() + unit.size() < cap)
            value += unit;
        scene.values()[key] = std::move (value);
        scene.reaper.calls.clear();
        reset_peak();
        const auto before = status_kib ("VmRSS:");
        const auto start = Clock::now();
        applied = velmora::reaper::apply_map (scene.bridge.project(), map, {}, {}).applied && applied;
        times.push_back (ms_since (start));
        peaks.push_back (static_cast<double> (status_kib ("VmHWM:") - before) / 1024.0);
    }
    std::printf ("apply_map through the bridge beside \"%s\" holding %.0f MiB of \"%.*s\" repeated: %.0f ms, +%.0f MiB "
                 "(medians of 3; the stand-in REAPER's copies and call log included; aim under 1000 ms and 200 MB)%s\n",
                 key, static_cast<double> (cap) / 1048576.0, static_cast<int> (unit.size()), unit.data(), median (times),
                 median (peaks), applied ? "" : " NOT APPLIED");
}

/** Distinct short pieces, each followed by the separator, up to a value as long as the bridge
    reads: piece i in base 62, at least `digits` long. */
std::string distinct_pieces (int digits, char separator)
{
    static constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const auto cap = static_cast<std::size_t> (vm_app::ReaperBridge::ProjectOf::extStateLimit) - 1;
    std::string value;
    value.reserve (cap);
    char piece[16];
    for (std::uint64_t i = 0;; ++i)
    {
        int length = 0;
        for (auto rest = i; length < digits || rest > 0; rest /= alphabet.size())
            piece[length++] = alphabet[rest % alphabet.size()];
        if (value.size() + static_cast<std::size_t> (length) + 1 > cap)
            return value;
        value.append (piece, static_cast<std::size_t> (length));
        value += separator;
    }
}

/** As many 7-digit hexadecimal ids as the bridge reads in one value. */
std::string hex_ids()
{
    const auto cap = static_cast<std::size_t> (vm_app::ReaperBridge::ProjectOf::extStateLimit) - 1;
    std::string value;
    char piece[16];
    for (unsigned i = 0; value.size() + 8 <= cap; ++i)
    {
        std::snprintf (piece, sizeof (piece), "%07x;", i);
        value += piece;
    }
    return value;
}

enum class Step
{
    apply,
    question,
    consent,
    check,
};

/** One step through the bridge after a first apply, with the record's values replaced: its time,
    the memory it takes and its calls into the stand-in. */
void bench_record_shape (const char* shape, const std::map<std::string, std::string>& values, Step step)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (100), 0.5, 0.5);
    map.doc.docId = "song";
    for (std::int64_t i = 0; i < 20; ++i)
        map.cues.push_back (velmora::test::cue (i + 1, 1.0 + 9.0 * static_cast<double> (i), "Cue " + std::to_string (i + 1)));
    std::vector<double> times;
    std::vector<double> peaks;
    std::string outcome;
    std::size_t reads = 0;
    std::size_t writes = 0;
    for (int round = 0; round < 3; ++round)
    {
        BridgeScene scene;
        (void) velmora::reaper::apply_map (scene.bridge.project(), map, {}, {});
        for (const auto& [key, value] : values)
            scene.values()[key] = value;
        if (step == Step::question || step == Step::consent)
        {
            // The tempo map is no longer this song's own.
            scene.values().erase ("tempo_map:song");
            scene.values().erase ("tempo_map_before:song");
        }
        velmora::reaper::ApplyRequest request;
        request.consent.replaceTempoMap = step == Step::consent;
        scene.reaper.calls.clear();
        reset_peak();
        const auto before = status_kib ("VmRSS:");
        const auto start = Clock::now();
        if (step == Step::check)
        {
            outcome = velmora::reaper::check_grid (scene.bridge.project(), map, {}, 0.001).text;
        }
        else
        {
            const auto result = velmora::reaper::apply_map (scene.bridge.project(), map, {}, request);
            outcome = result.applied ? "applied" : result.needsConsent ? "asked" : result.message;
        }
        times.push_back (ms_since (start));
        peaks.push_back (static_cast<double> (status_kib ("VmHWM:") - before) / 1024.0);
        reads = scene.reaper.countCalls ("GetProjExtState");
        writes = scene.reaper.countCalls ("SetProjExtState");
    }
    static constexpr const char* steps[] = { "an apply", "the consent question", "an apply with consent", "a grid check" };
    std::printf ("%s, %s through the bridge: %.0f ms, +%.0f MiB, %zu GetProjExtState and %zu SetProjExtState calls "
                 "(medians of 3; the stand-in REAPER's copies and call log included; aim under 1000 ms and 200 MB): %.120s\n",
                 shape, steps[static_cast<int> (step)], median (times), median (peaks), reads, writes, outcome.c_str());
}

void bench_record_shapes()
{
    const auto ids = distinct_pieces (3, ';');
    const auto keys = distinct_pieces (4, ';');
    const auto hex = hex_ids();
    const auto count = [] (const std::string& value) { return std::count (value.begin(), value.end(), ';'); };
    char shape[200];
    std::snprintf (shape, sizeof (shape), "%.2f M distinct 3-4-byte marker ids in \"markers:song\"", static_cast<double> (count (ids)) / 1e6);
    bench_record_shape (shape, { { "markers:song", ids } }, Step::apply);
    std::snprintf (shape, sizeof (shape), "%.2f M distinct 3-4-byte marker ids in all four marker values", static_cast<double> (count (ids)) / 1e6);
    bench_record_shape (shape, { { "markers:song", ids }, { "markers_before:song", ids }, { "markers", ids }, { "markers_before", ids } },
                        Step::apply);
    std::snprintf (shape, sizeof (shape), "%.2f M 7-hex ids in the two unkeyed marker values", static_cast<double> (count (hex)) / 1e6);
    bench_record_shape (shape, { { "markers", hex }, { "markers_before", hex } }, Step::apply);
    std::snprintf (shape, sizeof (shape), "%.2f M distinct keys in \"songs\"", static_cast<double> (count (keys)) / 1e6);
    for (const auto step : { Step::apply, Step::question, Step::consent, Step::check })
        bench_record_shape (shape, { { "songs", keys } }, step);
    bench_record_shape ("\"songs\" one byte past the cap",
                        { { "songs", std::string (static_cast<std::size_t> (vm_app::ReaperBridge::ProjectOf::extStateLimit), 'a') } },
                        Step::apply);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::string_view (argv[1]) == "record")
    {
        // The record's shapes alone.
        bench_record_shapes();
        return 0;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const velmora::test::TempFolder folder ("velmora-bench-reaper");
    bench_refresh (folder);
    bench_hash (folder);
    bench_apply();
    bench_long_song_list();
    bench_real_record();
    for (const char* key : { "markers:song", "songs" })
        for (const std::string_view unit : { ";", "a;" })
            bench_value_at_the_cap (key, unit);
    // Histories of millions of one-letter entries.
    bench_value_at_the_cap ("markers_before:song", "a|");
    bench_value_at_the_cap ("tempo_map_before:song", "a|");
    bench_record_shapes();
    return 0;
}
