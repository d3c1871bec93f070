/*
 * Checks what plan_export promises for each kind of file: its name, title, note, and whether its
 * bytes are rendered at once or left to be streamed. A test starts from bare settings, switches on
 * the kinds it needs, plans them against a small map and compares the result with sentences
 * spelled out in full. A rendered kind that cannot be written still has its entry in the plan,
 * with a note and no bytes, while a problem with the settings themselves leaves the plan without
 * files. The helpers further down plan one file per case, so a title and its note are checked
 * together with the bytes.
 */
#include "core/export/export_plan.h"

#include "core/export/export_names.h"
#include "core/export/midi_tempo_map.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/limited_child.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

namespace
{

using velmora::ExportKind;
using velmora::ExportSettings;
using velmora::test::build_map;
using velmora::test::make_audio;
using velmora::test::make_marker;

constexpr int fps_25 = 1, fps_df = 2, fps_30 = 4, fps_50 = 5;

/** Nothing chosen, a folder and a name start. */
ExportSettings bare (const std::filesystem::path& folder = "/tmp")
{
    // The other kinds stay at their defaults, which the tests take to be off: one switch set on
    // top of this must give a plan of exactly one file. Whether a file is already there is checked
    // only in the test with its own temporary folder, since what lies in /tmp is outside the
    // tests' control.
    ExportSettings settings;
    settings.markers = false;
    settings.folder = folder;
    settings.nameStart = "Song";
    return settings;
}

// The start is the last part of the path without its ending, with characters that file names
// cannot hold turned into underscores. Both kinds of slash part folders, whatever the platform,
// and a path that leaves no name falls back to "song".
TEST (ExportNames, NameStartFromTheSongPath)
{
    struct Case { const char* path; const char* start; };
    // Two endings come off when the path is that of a saved map: "/maps/Intro.wav.velmora" loses
    // ".velmora" and then ".wav". A leading dot does not start an ending, so ".velmora" and
    // ".hidden" stay whole, and "my.song.mp3" loses only its last part. Dots and spaces left at
    // the end go too, which makes "name. .wav" into "name". Bytes of UTF-8 letters pass through
    // unchanged.
    const Case cases[] = {
        { "/music/Take <2>.wav", "Take _2_" },
        { "Live: set.wav", "Live" },
        { "...", "song" },
        { "..", "song" },
        { "", "song" },
        { "/maps/Intro.wav.velmora", "Intro" },
        { "x.velmora", "x" },
        { ".velmora", ".velmora" },
        { ".hidden", ".hidden" },
        { "C:\\Music\\my.song.mp3", "my.song" },
        { "folder/", "song" },
        { "a*b?c|d\"e>f.wav", "a_b_c_d_e_f" },
        { "tab\there.wav", "tab_here" },
        { "name. .wav", "name" },
        { "\xc3\x9c" "ber.flac", "\xc3\x9c" "ber" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::export_name_start (c.path), c.start) << c.path;
}

// The order of the names is part of the contract: markers, bars, hits, tempo map, timecode, click.
// Other tests index plan.files by this order.
TEST (ExportNames, FileNamesFollowTheKindsInOrder)
{
    ExportSettings settings = bare ("/out");
    // The words "label track" are here for the MagicQ name, which joins them with a hyphen. The
    // other five names must keep the space, so the change belongs to that one format and not to
    // the name start.
    settings.nameStart = "My label track";
    settings.markers = true;
    settings.markersFormat = velmora::markers_format_magicq;
    settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = true;
    const auto names = velmora::export_file_names (settings);
    const std::vector<std::pair<ExportKind, std::string>> expected = {
        { ExportKind::magicq, "/out/My label-track MagicQ.csv" }, { ExportKind::bars, "/out/My label track bars.csv" },
        { ExportKind::hits, "/out/My label track hits.csv" },     { ExportKind::tempo_map, "/out/My label track tempo map.mid" },
        { ExportKind::timecode, "/out/My label track timecode.wav" }, { ExportKind::click, "/out/My label track click.wav" },
    };
    // An unequal count has to end the test here, because the loop reads both lists with the same
    // index.
    ASSERT_EQ (names.size(), expected.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (names[i].first, expected[i].first) << i;
        EXPECT_EQ (names[i].second.string(), expected[i].second) << i;
    }

    struct Case { const char* name; int format; const char* folder; const char* start; const char* path; };
    // A folder ending in a slash must not give a double slash, and an empty folder gives the file
    // name alone. The last case has the two words twice, in capitals and in mixed case: each pair
    // is joined and its letters keep their case.
    const Case cases[] = {
        { "REAPER markers", velmora::markers_format_reaper, "/out/", "Song", "/out/Song markers.csv" },
        { "a cue list, no folder", velmora::markers_format_cue_list, "", "Song", "Song cue list.csv" },
        { "MagicQ folds ASCII letters", 7, "/out", "LABEL TRACK Label Track", "/out/LABEL-TRACK Label-Track MagicQ.csv" },
    };
    for (const auto& c : cases)
    {
        ExportSettings one = bare (c.folder);
        one.markers = true;
        one.markersFormat = c.format;
        one.nameStart = c.start;
        const auto paths = velmora::export_file_names (one);
        ASSERT_EQ (paths.size(), 1u) << c.name;
        EXPECT_EQ (paths[0].second.string(), c.path) << c.name;
    }
}

TEST (ExportNames, DescriptionsAndRates)
{
    EXPECT_EQ (velmora::export_kind_description (ExportKind::click), "A click on every beat, accented on each downbeat, to play along.");
    EXPECT_EQ (velmora::export_kind_description (ExportKind::magicq),
               "For ChamSys MagicQ: Cue Stack > VIEW TC > IMPORT TC TIMINGS > Make Cues.");
    // Numbers cast from outside the described kinds, one too high and one below zero, must give
    // empty text instead of reading past a table.
    EXPECT_EQ (velmora::export_kind_description (static_cast<ExportKind> (8)), "");
    EXPECT_EQ (velmora::export_kind_description (static_cast<ExportKind> (-1)), "");
    // The rate is divided by 1000 and shows only the decimals it needs: 48000 is "48", 44100 is
    // "44.1" and 22050 is "22.05".
    EXPECT_EQ (velmora::khz_text (48000), "48 kHz");
    EXPECT_EQ (velmora::khz_text (44100), "44.1 kHz");
    EXPECT_EQ (velmora::khz_text (22050), "22.05 kHz");
}

// A problem concerns the settings as a whole, so the plan carries the sentence and nothing else:
// no files, not even those that could be made, and no map kept.
TEST (ExportPlan, ProblemsStopTheWholeExport)
{
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 2.0);
    // These settings have all three problems at once, so the sentence that comes back shows which
    // check goes first. The two settings after them have one problem each, with the click chosen
    // so that the first check passes.
    ExportSettings nothing = bare ("");
    nothing.nameStart.clear();
    ExportSettings no_folder = bare ("");
    no_folder.click = true;
    ExportSettings no_name = bare();
    no_name.click = true;
    no_name.nameStart.clear();
    struct Case { const char* name; ExportSettings settings; const char* problem; };
    const Case cases[] = {
        { "nothing chosen comes first", nothing, "Nothing is chosen to export. Tick at least one of them." },
        { "no folder", no_folder, "Say where to write the files: choose a folder." },
        { "no name start", no_name, "The files need a name to start with." },
    };
    for (const auto& c : cases)
    {
        const auto plan = velmora::plan_export (map, c.settings, nullptr);
        EXPECT_EQ (plan.problem, c.problem) << c.name;
        EXPECT_TRUE (plan.files.empty()) << c.name;
        EXPECT_EQ (plan.map, nullptr) << c.name;
    }
}

TEST (ExportPlan, OnlyTimecodeKeepsTheMapAndTheAudio)
{
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 10.0);
    // 441000 frames at 44100 Hz are 10 s, the same length as the map. The samples are silent
    // because planning is judged here by lengths and titles, not by sound.
    const auto audio = make_audio (44100, 2, 441000, [] (auto, auto) { return 0.0f; });
    ExportSettings settings = bare();
    settings.ltc = true;
    const auto plan = velmora::plan_export (map, settings, audio);
    ASSERT_EQ (plan.files.size(), 1u);
    // The file is 48 kHz although the song is 44.1 kHz, as the timecode is mono and does not carry
    // the song: 10 s at 48000 is 480000 samples. At 30 fps that is 300 frames, numbered from 0, so
    // the last one is 00:00:09:29.
    const auto& file = plan.files[0];
    EXPECT_EQ (file.kind, ExportKind::timecode);
    EXPECT_EQ (file.path, "/tmp/Song timecode.wav");
    EXPECT_TRUE (file.streamed);
    EXPECT_EQ (file.samples, 480000u);
    EXPECT_EQ (file.note, "");
    EXPECT_EQ (file.title, "LTC at 30 fps, 00:00:00:00 to 00:00:09:29, mono, 48 kHz, 16-bit");
    // A streamed file has no bytes yet, so the plan must hold on to what is needed to make them
    // later. The map is compared by its beats, the audio by its pointer: the plan shares the
    // caller's song and does not copy the samples.
    ASSERT_NE (plan.map, nullptr);
    EXPECT_EQ (plan.map->beats, map.beats);
    EXPECT_EQ (plan.audio, audio);

    // A rate that LTC does not have is no problem of the whole export. The file keeps its place in
    // the plan, but with a note, no samples and streamed off, so that nothing tries to write it.
    settings.timecode.rate = fps_50;
    const auto refused = velmora::plan_export (map, settings, audio);
    ASSERT_EQ (refused.files.size(), 1u);
    EXPECT_FALSE (refused.files[0].streamed);
    EXPECT_EQ (refused.files[0].samples, 0u);
    EXPECT_EQ (refused.files[0].note,
               "Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not at 50 fps. Choose one of those rates.");

    ExportSettings magicq = bare();
    magicq.markers = true;
    magicq.markersFormat = velmora::markers_format_magicq;
    const auto small = velmora::plan_export (map, magicq, audio);
    EXPECT_EQ (small.map, nullptr) << "no WAV chosen: the plan keeps neither";
    EXPECT_EQ (small.audio, nullptr);
}

// Running out of memory while one file is rendered must end as the note of that file, not as an
// exception that takes the whole plan with it.
TEST (ExportPlan, AFileThatRunsOutOfMemorySaysSoInItsOwnWords)
{
    if (! velmora::test::tight_limits_throw())
        GTEST_SKIP() << "A tight limit on the address space does not end in std::bad_alloc under this allocator.";
    // Two hundred thousand markers make a markers file of megabytes, which a process with less
    // room than that cannot render; the other files and the sentence still fit.
    auto map = build_map ({ { 4 }, { 4 }, { 4 } }, 0.5, 0.5, 10.0);
    // The times repeat after 5000 ids, so 200000 markers share 5000 times, 40 on each, from 0.5 s
    // to 5.499 s. The map is built before the limited run, which leaves only the planning to meet
    // the limit.
    for (std::int64_t id = 1; id <= 200000; ++id)
        map.cues.push_back (make_marker (id, 0.5 + static_cast<double> (id % 5000) * 0.001));
    ExportSettings settings = bare();
    settings.markers = true;
    // The limit is 4 << 20, or 4194304. The notes come back as text, each closed by a bar, so the
    // single bar in the expected text also shows that there was exactly one file. The loop runs
    // over a member of a temporary plan, which C++ keeps alive until the loop ends.
    const auto outcome = velmora::test::run_limited (std::uint64_t { 4 } << 20, [&] {
        std::string notes;
        for (const auto& file : velmora::plan_export (map, settings, nullptr).files)
            notes += file.note + "|";
        return notes;
    });
    ASSERT_TRUE (outcome.ended);
    EXPECT_EQ (outcome.text, "It could not be made because the computer ran out of memory.|");
}

TEST (ExportPlan, AudioTitles)
{
    auto map = build_map ({ { 4 }, { 4 }, { 4 } }, 0.5, 0.5, 10.0);
    map.cues = { make_marker (1, 1.0), make_marker (2, 2.25) };
    // An offset stored in the map, which counts unless the settings give their own. The first case
    // sets projectOffset to 0 and so starts at the hour exactly; the second and third leave it
    // unset and start from 100 s.
    map.source.projectOffsetSec = 100.0;
    const auto audio = make_audio (44100, 2, 441000, [] (auto, auto) { return 0.0f; });
    struct Case { const char* name; std::function<void (ExportSettings&)> change; const char* title; };
    // Pre-roll moves the first frame back, not the song: 3600 s less 2 s is 00:59:58:00. In the
    // second case the song starts at 100 - 97 = 3 s, and 5 s of pre-roll reach -2 s, shown as
    // 23:59:58:00. In the third, 100 s hold 2997 whole frames at 29.97 fps; drop frame skips two
    // numbers at minute 1, so the label is that of 2999, 00:01:39;29. A file that carries the song
    // takes the song's 44.1 kHz.
    const Case cases[] = {
        { "timecode with a pre-roll", [] (ExportSettings& s) { s.ltc = true; s.ltcPreroll = 2.0; s.timecode = { fps_25, 3600.0, 0 };
                                                                s.projectOffset = 0.0; },
          "LTC at 25 fps, 00:59:58:00 to 01:00:09:24 (the song starts at 01:00:00:00), mono, 48 kHz, 16-bit" },
        { "timecode through midnight, beside the song", [] (ExportSettings& s) { s.ltc = true; s.ltcPreroll = 5.0; s.ltcStereo = true;
                                                                                 s.ltcBits = 24; s.timecode = { fps_30, -97.0, 0 }; },
          "LTC at 30 fps, 23:59:58:00 to 00:00:12:29 (the song starts at 00:00:03:00; the pre-roll runs through midnight), "
          "the song left, the timecode right, 44.1 kHz, 24-bit" },
        { "timecode at the map's own offset", [] (ExportSettings& s) { s.ltc = true; s.timecode = { fps_df, 0.0, 0 }; },
          "LTC at 29.97 fps DF, 00:01:39;29 to 00:01:49;28, mono, 48 kHz, 16-bit" },
        { "click", [] (ExportSettings& s) { s.click = true; },
          "12 clicks (3 bars) and 2 markers, 48 kHz, 16-bit" },
        { "click with the song", [] (ExportSettings& s) { s.click = true; s.clickWithSong = true; s.clickMarkers = false; },
          "12 clicks (3 bars), with the song, 44.1 kHz, 16-bit" },
        { "one click", [] (ExportSettings& s) { s.click = true; s.clickRate = 22050; s.clickBits = 24; s.clickMarkers = false; },
          "12 clicks (3 bars), 22.05 kHz, 24-bit" },
    };
    // Each case starts from fresh settings, so a choice made in one cannot leak into the next.
    for (const auto& c : cases)
    {
        ExportSettings settings = bare();
        c.change (settings);
        const auto plan = velmora::plan_export (map, settings, audio);
        ASSERT_EQ (plan.files.size(), 1u) << c.name;
        EXPECT_EQ (plan.files[0].note, "") << c.name;
        EXPECT_EQ (plan.files[0].title, c.title) << c.name;
    }
}

// A MagicQ file holds times of one day only, from 00:00:00:00 up to but not including 24:00:00:00.
// Markers outside are counted in the title, and the note appears only when none is left.
TEST (ExportPlan, MagicqTitlesAndNotes)
{
    struct Case { const char* name; std::vector<double> times; double offset; const char* title; const char* note; };
    // The offset is added to the marker's time before the check. With 86400 s, one day, a marker
    // at 1 s lands at 24:00:01 and is too late, while one at -86401 s lands at -1 s and is too
    // early; together they give the wording for both sides. In the case "one left out" a marker
    // remains, so the file is written and the note stays empty.
    const Case cases[] = {
        { "no markers", {}, 0.0, "0 markers, timecode at 30 fps", "This song has no markers yet, so there is nothing to write." },
        { "all inside", { 1.0, 2.0 }, 0.0, "2 markers, timecode at 30 fps", "" },
        { "one left out", { -1.0, 2.0 }, 0.0, "1 marker, timecode at 30 fps (1 marker lies before 00:00:00:00 and was left out)", "" },
        { "all before", { -1.0, -2.0 }, 0.0, "0 markers, timecode at 30 fps (2 markers lie before 00:00:00:00 and were left out)",
          "Every marker lies before 00:00:00:00, so there is nothing to write. Set a later start under Timecode." },
        { "all late", { 1.0 }, 86400.0, "0 markers, timecode at 30 fps (1 marker lies at 24:00:00:00 or later and was left out)",
          "Every marker lies at 24:00:00:00 or later, where external timecode starts again at 00:00:00:00, so there is nothing to "
          "write. Set an earlier start under Timecode." },
        { "both sides", { -86401.0, 1.0 }, 86400.0,
          "0 markers, timecode at 30 fps (2 markers lie outside 00:00:00:00 to 24:00:00:00 and were left out)",
          "Every marker lies outside 00:00:00:00 to 24:00:00:00, so there is nothing to write. Set another start under Timecode." },
    };
    for (const auto& c : cases)
    {
        // A map without bars is enough here, since this format needs only the markers' times.
        velmora::BeatMap map;
        // The size is read before the marker is added, so the ids run from 1.
        for (const double t : c.times)
            map.cues.push_back (make_marker (static_cast<std::int64_t> (map.cues.size() + 1), t));
        ExportSettings settings = bare();
        settings.markers = true;
        settings.markersFormat = velmora::markers_format_magicq;
        settings.timecode.offset = c.offset;
        const auto plan = velmora::plan_export (map, settings, nullptr);
        ASSERT_EQ (plan.files.size(), 1u) << c.name;
        EXPECT_EQ (plan.files[0].title, c.title) << c.name;
        EXPECT_EQ (plan.files[0].note, c.note) << c.name;
        // A note and bytes exclude each other: a file with a note has nothing to write, and one
        // without a note must have content.
        EXPECT_EQ (plan.files[0].bytes.empty(), ! std::string (c.note).empty()) << c.name;
    }
}

// Whatever holds the name counts as present, not only a plain file, because the user is to be told
// before anything of that name is replaced.
TEST (ExportPlan, TellsWhatIsAlreadyThere)
{
    const velmora::test::TempFolder folder;
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 2.0);
    ExportSettings settings = bare (folder.path());
    settings.markers = true;
    settings.markersFormat = velmora::markers_format_magicq;
    settings.ltc = true;
    settings.click = true;
    std::filesystem::create_directory (folder.path() / "Song click.wav");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the plan looks for it.
    std::ofstream (folder.path() / "Song MagicQ.csv") << "old";
    // The link's target is never made. A check that follows links, as std::filesystem::exists
    // does, would call this name free, so the plan has to look at the link itself.
    std::filesystem::create_symlink (folder.path() / "nowhere", folder.path() / "Song timecode.wav");

    const auto plan = velmora::plan_export (map, settings, nullptr);
    ASSERT_EQ (plan.files.size(), 3u);
    EXPECT_TRUE (plan.files[0].present) << "a file";
    EXPECT_TRUE (plan.files[1].present) << "a link to nothing";
    EXPECT_TRUE (plan.files[2].present) << "a folder";
    EXPECT_EQ (plan.files[0].note, "This song has no markers yet, so there is nothing to write.");
    // All three names are taken, but the map has no markers, so the MagicQ file will not be
    // written and the old one stays. Only the other two are named, by file name without the folder
    // and in the order of the plan.
    EXPECT_EQ (plan.files_to_replace(), (std::vector<std::string> { "Song timecode.wav", "Song click.wav" }))
        << "a file with a note will not be written, so it is not replaced";
}

/** Three 4/4 bars at 120 BPM from 0.5 s (grid bar 1 is a one-beat lead-in), two sections,
    three markers (one before the start of the timeline) and two hit lanes. */
velmora::BeatMap small_song()
{
    // The downbeats fall on 0.5, 2.5 and 4.5 s and the last beat ends at 6.5 s, well inside the 10
    // s. The titles and times expected below are worked out from these numbers.
    auto map = build_map ({ { 4 }, { 4 }, { 4 } }, 0.5, 0.5, 10.0);
    map.sections = { velmora::test::section (1, 0.5, "Intro"), velmora::test::section (2, 2.5, "Verse") };
    map.cues = { make_marker (1, 1.0), make_marker (2, 2.25, "Drop, big"), make_marker (3, -0.2, "Early") };
    // The lanes sit behind a shared pointer to const, so copies of the map share them. A test that
    // wants other lanes gives its copy a new pointer and leaves the original song as it was.
    map.lanes = std::make_shared<const velmora::Lanes> (
        velmora::test::hit_lanes ({ { "kick", { 0.2, 1.5, 3.0 } }, { "snare", { 0.5, 2.5 } }, { "tom", { 1.0 } } }));
    return map;
}

/** The one file of a plan of the song with the settings changed. */
velmora::PlannedFile plan_one (const velmora::BeatMap& map, const std::function<void (ExportSettings&)>& change)
{
    // The count is checked with EXPECT because gtest's ASSERT can only return from a function
    // without a result. After a wrong count an empty plan still gives a default file, so the
    // caller's checks fail without reading past the end.
    ExportSettings settings = bare();
    change (settings);
    const auto plan = velmora::plan_export (map, settings, nullptr);
    EXPECT_EQ (plan.files.size(), 1u);
    return plan.files.empty() ? velmora::PlannedFile {} : plan.files[0];
}

// One change to the bare settings and the two texts it must lead to. An empty note says that the
// file can be written, and so also that it must have bytes.
struct TitleCase
{
    const char* name;
    std::function<void (ExportSettings&)> change;
    const char* title;
    const char* note;
};

// For rendered kinds only: a streamed file has no bytes and no note, and would fail both of the
// last two checks.
void expect_titles_and_notes (const velmora::BeatMap& map, const std::vector<TitleCase>& cases)
{
    for (const auto& c : cases)
    {
        const auto file = plan_one (map, c.change);
        EXPECT_EQ (file.title, c.title) << c.name;
        EXPECT_EQ (file.note, c.note) << c.name;
        EXPECT_EQ (file.bytes.empty(), ! std::string (c.note).empty()) << c.name << ": bytes exactly when there is no note";
        EXPECT_FALSE (file.streamed) << c.name;
    }
}

// Leaves the format at its default, the REAPER list, as the header row checked below shows. Other
// tests in this file share it.
const auto markers = [] (ExportSettings& s) { s.markers = true; };

TEST (ExportPlan, MarkersTitlesAndNotes)
{
    const auto song = small_song();
    const char* nothing = "This song has no markers yet, so there is nothing to write.";
    // The project offset is added before a marker is judged. With 0.5 s the early one moves from
    // -0.2 to 0.3 s and all three stay; with -1.5 s the times are -0.5, 0.75 and -1.7 s, and one
    // stays. Numbering by time counts only the markers kept, hence "1 to 2". A value the writer
    // refuses leaves the title empty, since nothing was counted.
    const std::vector<TitleCase> cases = {
        { "by their own numbers", markers, "2 markers (1 marker lies before the start of the timeline and was left out)", "" },
        { "in time order with the sections", [] (ExportSettings& s) { s.markers = s.sectionsWithMarkers = true;
                                                                      s.markerNumbers = velmora::marker_numbers_time; },
          "2 markers, numbered 1 to 2 and 2 sections (1 marker lies before the start of the timeline and was left out)", "" },
        { "the song later in the project", [] (ExportSettings& s) { s.markers = true; s.projectOffset = 0.5; }, "3 markers", "" },
        { "the song earlier in the project", [] (ExportSettings& s) { s.markers = true; s.projectOffset = -1.5; },
          "1 marker (2 markers lie before the start of the timeline and were left out)", "" },
        // Not "no markers yet": the song has them, all of them too early.
        { "every marker before the start of the timeline", [] (ExportSettings& s) { s.markers = true; s.projectOffset = -10.0; },
          "0 markers (3 markers lie before the start of the timeline and were left out)",
          "Every marker lies before the start of the timeline, so there is nothing to write. Move the song's item later in the project." },
        { "a refusal of the writer", [] (ExportSettings& s) { s.markers = true; s.projectOffset = std::nan (""); },
          "", "The project offset must be a number of seconds." },
    };
    expect_titles_and_notes (song, cases);

    auto bare_song = song;
    // Without markers the file has nothing to hold, unless the sections go along: then there are
    // rows to write and the note must stay away. Cutting the sections down to one afterwards
    // checks the singular.
    bare_song.cues.clear();
    expect_titles_and_notes (bare_song, { { "no markers", markers, "0 markers", nothing },
                                          { "the sections alone", [] (ExportSettings& s) { s.markers = s.sectionsWithMarkers = true; },
                                            "0 markers and 2 sections", "" } });
    bare_song.sections.resize (1);
    expect_titles_and_notes (bare_song, { { "one section", [] (ExportSettings& s) { s.markers = s.sectionsWithMarkers = true;
                                                                                    s.markerNumbers = velmora::marker_numbers_time; },
                                            "0 markers and 1 section", "" } });

    // By their own numbers, the marker with id 1 becomes M10001; numbered by time it becomes M1.
    // Its name is M1 both times, as make_marker builds that from the id. The second check covers
    // the whole file: the early marker has no row, and the name with a comma is in quotes.
    const auto own = plan_one (song, markers);
    EXPECT_TRUE (own.bytes.starts_with ("#,Name,Start,End,Length,Color\r\nM10001,M1,0:00:01.000000,,,\r\n")) << own.bytes;
    const auto in_order = plan_one (song, [] (ExportSettings& s) { s.markers = true; s.markerNumbers = velmora::marker_numbers_time; });
    EXPECT_EQ (in_order.bytes, "#,Name,Start,End,Length,Color\r\nM1,M1,0:00:01.000000,,,\r\nM2,\"Drop, big\",0:00:02.250000,,,\r\n");
}

// A caller with other advice (velmora-export) tells these apart by the cause and puts its own
// advice after the note's fact, never by the note's words.
TEST (ExportPlan, ANoteSaysWhatKeepsItsFileFromBeingWritten)
{
    using velmora::NoteCause;
    auto bare_song = small_song();
    bare_song.cues.clear();
    // Each case carries its own copy of the map, so the songs can differ. The facts stand here
    // without the advice that the full notes add.
    const struct
    {
        const char* name;
        velmora::BeatMap map;
        std::function<void (ExportSettings&)> change;
        NoteCause cause;
        const char* fact;
    } cases[] = {
        { "no markers", bare_song, markers, NoteCause::nothing, "This song has no markers yet, so there is nothing to write." },
        { "every marker too early", small_song(), [] (ExportSettings& s) { s.markers = true; s.projectOffset = -10.0; },
          NoteCause::nothing, "Every marker lies before the start of the timeline, so there is nothing to write." },
        { "the first bar too early", small_song(), [] (ExportSettings& s) { s.bars = true; s.projectOffset = -10.0; },
          NoteCause::placement, "With the song at -10.000000 s in the project, the first bar would start at " },
        { "no project offset", small_song(), [] (ExportSettings& s) { s.markers = true; s.projectOffset = std::nan (""); },
          NoteCause::refused, "The project offset must be a number of seconds." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = plan_one (c.map, c.change);
        EXPECT_EQ (file.cause, c.cause);
        // Only the start is compared, as the fact about the first bar goes on with the computed
        // time. The note in turn must begin with the fact, which lets a caller keep the fact and
        // put other advice behind it.
        EXPECT_TRUE (file.noteFact.starts_with (c.fact)) << file.noteFact;
        EXPECT_TRUE (file.note.starts_with (file.noteFact)) << file.note;
        // The advice to move the song's item belongs in the note alone; in the fact it would reach
        // callers that give their own. A refusal is left out of this check, as its text comes from
        // the writer.
        if (c.cause != NoteCause::refused)
        {
            EXPECT_EQ (file.noteFact.find ("Move the song's item"), std::string::npos) << file.noteFact;
        }
    }
}

TEST (ExportPlan, CueListTitlesNotesAndOptions)
{
    const auto song = small_song();
    const auto cue_list = [] (ExportSettings& s) { s.markers = true; s.markersFormat = velmora::markers_format_cue_list; };
    auto bare_song = song;
    bare_song.cues.clear();
    // Unlike the REAPER list, the cue list keeps the marker at -0.2 s, so all three are counted.
    // Each change calls cue_list first and then alters one setting on top of it.
    const std::vector<TitleCase> cases = {
        { "every marker, the early one too", cue_list, "3 markers, timecode at 30 fps", "" },
        { "drop frames", [&] (ExportSettings& s) { cue_list (s); s.timecode.rate = fps_df; }, "3 markers, timecode at 29.97 fps DF", "" },
        { "a separator the cue list refuses", [&] (ExportSettings& s) { cue_list (s); s.separator = '|'; },
          "", "The separator of the cue list must be a comma, a semicolon or a tab." },
    };
    expect_titles_and_notes (song, cases);
    expect_titles_and_notes (bare_song, { { "no markers", cue_list, "0 markers, timecode at 30 fps",
                                            "This song has no markers yet, so there is nothing to write." } });

    // A semicolon file with decimal commas, no byte-order mark, the song 1 s into the project:
    // the settings reach the writer, with 3 decimals and rows numbered from 1. The marker lies
    // on beat 3 of the map's first bar, which the one-beat lead-in makes bar 2.
    velmora::BeatMap one = song;
    one.cues = { make_marker (7, 1.6, "Go; now") };
    // make_marker sets the time but no place on the grid, so the place is given by hand to agree
    // with it: beat 3 of the first bar is at 1.5 s, and 1.6 s is 0.1 s later, 0.2 of a half-second
    // beat.
    one.cues[0].pos = velmora::GridPosition { 1, 3, 0.2, {} };
    // The offset moves the time and the timecode but not the bar, beat or section: 1.6 + 1.0 is
    // 2.6 s, and 0.6 s is 18 frames at 30 fps. The row number is 1 although the id is 7. The name
    // needs quotes because it holds the separator; "2,600" needs none, as the comma no longer
    // separates.
    const auto file = plan_one (one, [&] (ExportSettings& s) { cue_list (s); s.separator = ';'; s.decimalComma = true; s.bom = false;
                                                             s.projectOffset = 1.0; });
    EXPECT_EQ (file.bytes, "Number;Name;Time (s);Timecode;Bar;Beat;Section;Colour;Note\r\n"
                           "1;\"Go; now\";2,600;00:00:02:18;2;3,20;Intro;;\r\n");
    const auto with_bom = plan_one (one, cue_list);
    EXPECT_TRUE (with_bom.bytes.starts_with ("\xEF\xBB\xBFNumber,Name,Time (s),")) << "the settings' byte-order mark";
}

// A marker before the timeline is dropped from its list, but a bar there refuses the whole file.
// With an offset of -1 s the first bar would go from 0.5 to -0.5 s, and the note gives that time
// instead of a shorter grid.
TEST (ExportPlan, BarsTitlesAndRefusals)
{
    const auto bars = [] (ExportSettings& s) { s.bars = true; };
    const auto song = small_song();
    const std::vector<TitleCase> cases = {
        { "bar markers and sections", bars, "3 bar markers and 2 regions", "" },
        { "the song later in the project", [] (ExportSettings& s) { s.bars = true; s.projectOffset = 0.75; },
          "3 bar markers and 2 regions", "" },
        { "the first bar before the timeline", [] (ExportSettings& s) { s.bars = true; s.projectOffset = -1.0; }, "",
          "With the song at -1.000000 s in the project, the first bar would start at -0.500000 s, before the start of the "
          "timeline. Move the song's item later in the project." },
    };
    expect_titles_and_notes (song, cases);
    auto no_sections = song;
    no_sections.sections.clear();
    expect_titles_and_notes (no_sections, { { "bar markers alone", bars, "3 bar markers", "" } });
    // An empty grid is refused by the writer, so the title is empty too, unlike the "0 markers" of
    // a song without markers.
    expect_titles_and_notes (build_map ({}, 0.0, 0.5, 2.0),
                             { { "no bars", bars, "", "The map has no bars, so there is no bar grid to export." } });

    // The title is the same with and without an offset, so the bytes have to show that it arrived:
    // the second downbeat, 2.5 s, moves to 3.25 s. It is called bar 3 because the lead-in is bar
    // 1. The line ends on both sides make the search match a whole row.
    const auto later = plan_one (song, [] (ExportSettings& s) { s.bars = true; s.projectOffset = 0.75; });
    EXPECT_NE (later.bytes.find ("\r\nM3,Bar 3,0:00:03.250000,,,\r\n"), std::string::npos) << later.bytes;
}

TEST (ExportPlan, HitsTitlesAndNotes)
{
    const auto song = small_song();
    // Sensitivity runs against the stored level: the title shows 100 times (1 - level), so 0.5
    // reads as 50 and 0.95 as 5, and raising it lets more hits in. With an offset of -0.6 s the
    // hits at 0.2 and 0.5 s fall before zero and are left out without a word in the title, which
    // leaves 4 of 6.
    const std::vector<TitleCase> cases = {
        { "every hit at 0.5", [] (ExportSettings& s) { s.hits = true; }, "6 hits at sensitivity 50", "" },
        { "the song earlier in the project", [] (ExportSettings& s) { s.hits = true; s.projectOffset = -0.6; },
          "4 hits at sensitivity 50", "" },
        { "nothing stands out", [] (ExportSettings& s) { s.hits = true; s.hitSensitivity = 0.95; }, "0 hits at sensitivity 5",
          "No hit stands out at sensitivity 5, so there is nothing to write. Raise Sensitivity." },
        { "a level beyond 1", [] (ExportSettings& s) { s.hits = true; s.hitSensitivity = 1.5; }, "",
          "The salience level must be from 0 to 1, not 1.5." },
    };
    expect_titles_and_notes (song, cases);
    auto no_lanes = song;
    // Lanes that are there but empty, not a null pointer: the note must tell a map without lanes
    // from one whose hits are all too weak.
    no_lanes.lanes = std::make_shared<const velmora::Lanes>();
    expect_titles_and_notes (no_lanes, { { "no lanes", [] (ExportSettings& s) { s.hits = true; }, "",
                                           "The map has no lanes (it was analysed with --no-lanes, or by a version before the hits "
                                           "lane). Analyse the song again to get them." } });

    // The numbers start at 1001 with the first hit that is kept. That is the tom at 1.0 s, now at
    // 0.4 s, and not the kick that comes first in the song.
    const auto file = plan_one (song, [] (ExportSettings& s) { s.hits = true; s.projectOffset = -0.6; });
    EXPECT_TRUE (file.bytes.starts_with ("#,Name,Start,End,Length,Color\r\nM1001,tom,0:00:00.400000,,,\r\n")) << file.bytes;
}

TEST (ExportPlan, TempoMapTitlesAndBytes)
{
    const auto song = small_song();
    const auto midi = [] (ExportSettings& s) { s.midi = true; };
    // The tempo map counts all three markers, the one at -0.2 s included. The profile shows in the
    // title only when it is not the default.
    const std::vector<TitleCase> cases = {
        { "with the markers", midi, "3 bars and 3 markers", "" },
        { "without them", [] (ExportSettings& s) { s.midi = true; s.markersInMidi = false; }, "3 bars", "" },
        { "for another DAW", [] (ExportSettings& s) { s.midi = true; s.midiProfile = velmora::MidiProfile::generic; },
          "3 bars and 3 markers, for another DAW", "" },
        { "a refusal of the grid", [] (ExportSettings& s) { s.midi = true; s.projectOffset = std::numeric_limits<double>::infinity(); },
          "", "The project offset must be a number of seconds, not inf." },
    };
    expect_titles_and_notes (song, cases);
    auto no_markers = song;
    no_markers.cues.clear();
    expect_titles_and_notes (no_markers, { { "no markers to add", midi, "3 bars", "" } });
    // A MIDI time signature stores its denominator as a power of two, but the writer stops at a
    // limit of its own and names the bar. The refusal must arrive as a note, not as an exception.
    expect_titles_and_notes (build_map ({ { .beats = 7, .num = 7, .den = 128 } }, 0.0, 0.5),
                             { { "a meter a MIDI file cannot hold", midi, "",
                                 "Bar 1 has the denominator 128, which a MIDI file cannot hold." } });

    // Every byte of the file, those from 0x80 up too, as the writer made them; the profile
    // changes the title alone.
    const auto later = [] (ExportSettings& s) { s.midi = true; s.projectOffset = 2.0; };
    // The writer is called directly with the offset and the markers that the settings below ask
    // for, which gives the bytes the plan has to match.
    const auto midi_bytes = velmora::write_midi_tempo_map (song, { 2.0, true });
    const auto file = plan_one (song, later);
    // The sizes must agree before the comparison, as this form of std::equal takes the length from
    // the first range and would read past a shorter second one. The cast is needed because char
    // may be signed: 0x80 would then be negative and never equal the unsigned byte.
    ASSERT_EQ (file.bytes.size(), midi_bytes.size());
    EXPECT_TRUE (std::equal (midi_bytes.begin(), midi_bytes.end(), file.bytes.begin(),
                             [] (std::uint8_t a, char b) { return a == static_cast<std::uint8_t> (b); }));
    // Makes sure that the file has such high bytes at all; without them the comparison above would
    // say nothing about how they are carried over.
    EXPECT_TRUE (std::any_of (midi_bytes.begin(), midi_bytes.end(), [] (std::uint8_t b) { return b >= 0x80; }));
    const auto generic = plan_one (song, [&] (ExportSettings& s) { later (s); s.midiProfile = velmora::MidiProfile::generic; });
    EXPECT_EQ (generic.bytes, file.bytes);
    const auto without = plan_one (song, [&] (ExportSettings& s) { later (s); s.markersInMidi = false; });
    EXPECT_LT (without.bytes.size(), file.bytes.size()) << "the markers are left out";
}

TEST (ExportPlan, EveryKindOfOneExportIsPlanned)
{
    ExportSettings settings = bare();
    settings.markers = settings.sectionsWithMarkers = true;
    settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = true;
    // Without audio the timecode and the click are still planned, at 48 kHz and without the song.
    // The titles must be those each kind gets when planned alone, so one kind does not disturb
    // another.
    const auto plan = velmora::plan_export (small_song(), settings, nullptr);
    const std::vector<std::string> titles = {
        "2 markers and 2 sections (1 marker lies before the start of the timeline and was left out)",
        "3 bar markers and 2 regions",
        "6 hits at sensitivity 50",
        "3 bars and 3 markers",
        "LTC at 30 fps, 00:00:00:00 to 00:00:09:29, mono, 48 kHz, 16-bit",
        "12 clicks (3 bars) and 2 markers, 48 kHz, 16-bit",
    };
    ASSERT_EQ (plan.files.size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i)
    {
        EXPECT_EQ (plan.files[i].title, titles[i]) << i;
        EXPECT_EQ (plan.files[i].note, "") << i;
        // The two states are exact opposites here, as no file has a note: the first four come with
        // their bytes, the timecode and the click are streamed.
        EXPECT_EQ (plan.files[i].bytes.empty(), plan.files[i].streamed) << i << ": a file is rendered or streamed";
    }
}

} // namespace
