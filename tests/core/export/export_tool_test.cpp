// velmora-export on a saved map and a song made by sox; every file it writes is read back by a
// reader that is not ours: libltc and sox for the WAVs, midicsv and mido for the MIDI file,
// Python's csv module for the CSVs.

#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "tests/core/export/csv_second_reader.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/export/midi_second_reader.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace
{

using velmora::test::command_output;
using Rows = std::vector<std::vector<std::string>>;

/** Three 4/4 bars at 120 BPM from 0.5 s in a 6 s song: grid bar 1 is a one-beat lead-in. Two
    sections, a marker on the second bar with a comma in its name, and two hit lanes. */
velmora::BeatMap tool_song (const std::filesystem::path& song)
{
    // The last bar ends at 6.5 s, half a second after the song. Files that follow the grid run on
    // to 6.5 s, while the WAVs stop with the song at 6 s.
    auto map = velmora::test::build_map ({ { 4 }, { 4 }, { 4 } }, 0.5, 0.5, 6.0);
    map.sections = { velmora::test::section (1, 0.5, "Intro"), velmora::test::section (2, 2.5, "Verse") };
    map.cues = { velmora::test::make_marker (1, 2.6, "Verse, one") };
    // The place on the grid has to agree with the time: the second bar starts at 2.5 s and 0.1 s
    // is 0.2 of a beat. The cue list prints this place.
    map.cues[0].pos = velmora::GridPosition { 2, 1, 0.2, {} };
    map.lanes = std::make_shared<const velmora::Lanes> (
        velmora::test::hit_lanes ({ { "kick", { 0.5, 2.5, 4.5 } }, { "snare", { 1.5, 3.5 } } }));
    // The command line passes the tool only the map and the output folder, so the map names the
    // song.
    map.source.path = song.string();
    velmora::test::make_writable (map);
    return map;
}

/** Runs the tool once for the whole suite on a saved map and its song. */
class ExportTool : public ::testing::Test
{
protected:
    // The order matters: the song and the map must be on disk and the output folder made before
    // the tool runs. The paths are in single quotes because the file names hold spaces.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<velmora::test::TempFolder>();
        const auto song = folder->path() / "Take 1.wav";
        command_output (std::string (VELMORA_SOX) + " -n -r 44100 -c 2 -b 16 '" + song.string() + "' synth 6 sine 220 vol 0.3");
        const auto map_path = folder->path() / "Take 1.wav.velmora";
        velmora::save_beat_map (tool_song (song), map_path, false);
        out = folder->path() / "out";
        std::filesystem::create_directory (out);
        // command_output drops the exit status, so the shell prints it as a last line and the test
        // can compare it with the rest of the output.
        output = command_output (std::string (VELMORA_EXPORT_TOOL) + " '" + map_path.string() + "' '" + out.string()
                                 + "'; echo \"exit $?\"");
    }

    // Lets go of the folder when the suite ends instead of at the end of the program, once the
    // last test has read its files.
    static void TearDownTestSuite() { folder.reset(); }

    static std::string text_of (const std::string& name)
    {
        const auto bytes = velmora::read_file (out / name);
        return { bytes.begin(), bytes.end() };
    }

    static Rows python_rows (const std::string& name) { return velmora::test::python_csv_rows (text_of (name), ','); }

    // Static because gtest makes a new fixture object for each test while the tool runs once. The
    // tests only read these, so they can run in any order.
    static inline std::unique_ptr<velmora::test::TempFolder> folder;
    static inline std::filesystem::path out;
    static inline std::string output;
};

TEST_F (ExportTool, WritesEveryKindAndExitsZero)
{
    const std::string o = out.string();
    // One export holds one markers format, so the cue list and the MagicQ file come from exports
    // of their own, each with its own line. There are 11 clicks, not 12: the beats run from 0.5 s
    // in steps of 0.5 s, and the twelfth falls on 6.0 s, where the song is over. Six seconds at 30
    // fps are 180 frames, the last being 00:00:05:29.
    const std::string expected = "Wrote 6 files to " + o + ": Take 1 markers.csv (1 marker), Take 1 bars.csv (3 bar markers and 2 regions), "
                                 "Take 1 hits.csv (5 hits at sensitivity 50), Take 1 tempo map.mid (3 bars and 1 marker), Take 1 "
                                 "timecode.wav (LTC at 30 fps, 00:00:00:00 to 00:00:05:29, mono, 48 kHz, 16-bit), Take 1 click.wav (11 "
                                 "clicks (3 bars) and 1 marker, with the song, 44.1 kHz, 16-bit).\n"
                                 "Wrote 1 file to " + o + ": Take 1 cue list.csv (1 marker, timecode at 30 fps).\n"
                                 "Wrote 1 file to " + o + ": Take 1 MagicQ.csv (1 marker, timecode at 30 fps).\n"
                                 "exit 0\n";
    EXPECT_EQ (output, expected);
}

TEST_F (ExportTool, PythonsCsvModuleReadsTheCsvFiles)
{
    if (const auto missing = velmora::test::python_csv_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    const std::vector<std::string> reaper_header = { "#", "Name", "Start", "End", "Length", "Color" };
    EXPECT_EQ (python_rows ("Take 1 markers.csv"), (Rows { reaper_header, { "M10001", "Verse, one", "0:00:02.600000", "", "", "" } }));
    // The regions come before the bar markers. The last section has no successor, so it ends with
    // the grid at 6.5 s, not with the song at 6 s. The bar markers begin at bar 2, as bar 1 is the
    // lead-in.
    EXPECT_EQ (python_rows ("Take 1 bars.csv"), (Rows {
                                                    reaper_header,
                                                    { "R1", "Intro", "0:00:00.500000", "0:00:02.500000", "0:00:02.000000", "" },
                                                    { "R2", "Verse", "0:00:02.500000", "0:00:06.500000", "0:00:04.000000", "" },
                                                    { "M2", "Bar 2", "0:00:00.500000", "", "", "" },
                                                    { "M3", "Bar 3", "0:00:02.500000", "", "", "" },
                                                    { "M4", "Bar 4", "0:00:04.500000", "", "", "" },
                                                }));
    // The lanes are merged in time order and numbered in one run, so kick and snare take turns.
    // Each row carries the colour of its lane.
    EXPECT_EQ (python_rows ("Take 1 hits.csv"), (Rows {
                                                    reaper_header,
                                                    { "M1001", "Kick", "0:00:00.500000", "", "", "E0533D" },
                                                    { "M1002", "Snare", "0:00:01.500000", "", "", "3D8BFD" },
                                                    { "M1003", "Kick", "0:00:02.500000", "", "", "E0533D" },
                                                    { "M1004", "Snare", "0:00:03.500000", "", "", "3D8BFD" },
                                                    { "M1005", "Kick", "0:00:04.500000", "", "", "E0533D" },
                                                }));
    // The reader drops the byte-order mark; the marker shows on grid bar 3, after the lead-in.
    EXPECT_EQ (python_rows ("Take 1 cue list.csv"),
               (Rows { { "Number", "Name", "Time (s)", "Timecode", "Bar", "Beat", "Section", "Colour", "Note" },
                       { "1", "Verse, one", "2.600", "00:00:02:18", "3", "1.20", "Verse", "", "" } }));
    // Compared as raw text, which also fixes the quotes and line ends that a CSV reader would
    // hide. 2.6 s is 2 s and 18 frames at 30 fps.
    EXPECT_EQ (text_of ("Take 1 MagicQ.csv"), "Timecode,Name,Comment\r\n00:00:02:18,\"Verse, one\",\r\n");
}

TEST_F (ExportTool, MidicsvListsTheTempoMap)
{
    if (const auto missing = velmora::test::midicsv_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    const auto lines = velmora::test::midicsv_lines (out / "Take 1 tempo map.mid");
    ASSERT_FALSE (lines.empty());
    std::vector<std::string> tempo_track;
    std::size_t downbeats = 0;
    std::size_t other_beats = 0;
    std::size_t notes_off = 0;
    for (const std::string& line : lines)
    {
        if (line.starts_with ("1, "))
            tempo_track.push_back (line);
        // Each test adds 0 or 1 to its count. Channel 9 is the percussion channel, as midicsv
        // counts from 0; the downbeats have a note and velocity of their own.
        downbeats += line.find ("Note_on_c, 9, 76, 112") != std::string::npos;
        other_beats += line.find ("Note_on_c, 9, 77, 80") != std::string::npos;
        notes_off += line.find ("Note_off_c, 9, ") != std::string::npos;
    }
    // Format 1, two tracks and 960 ticks to a quarter note; the tick positions below rest on that
    // last number.
    EXPECT_EQ (lines.front(), "0, 0, Header, 1, 2, 960");
    EXPECT_EQ (lines.back(), "0, 0, End_of_file");
    EXPECT_NE (std::find (lines.begin(), lines.end(), "2, 0, Title_t, \"Velmora guide\""), lines.end());
    // Worked out by hand: a 1/4 lead-in bar of 960 ticks, then three 4/4 bars of 3840 ticks at
    // 500000 microseconds a quarter note; the sections on bars 2 and 3, the marker 0.2 of a
    // quarter note into bar 3.
    const std::vector<std::string> expected = {
        "1, 0, Start_track",
        "1, 0, Title_t, \"Velmora tempo map\"",
        "1, 0, Time_signature, 1, 2, 24, 8",
        "1, 0, Tempo, 500000",
        "1, 960, Time_signature, 4, 2, 24, 8",
        "1, 960, Marker_t, \"Intro\"",
        "1, 4800, Marker_t, \"Verse\"",
        "1, 4992, Marker_t, \"Verse, one\"",
        "1, 12480, End_track",
    };
    EXPECT_EQ (tempo_track, expected);
    // Three bars of four beats give 3 downbeats and 9 other beats, so the lead-in beat has no
    // note. Unlike the click WAV, the guide track also has the twelfth beat, and each note that
    // starts must end.
    EXPECT_EQ (downbeats, 3u);
    EXPECT_EQ (other_beats, 9u);
    EXPECT_EQ (notes_off, 12u);
}

TEST_F (ExportTool, MidoTimesTheBarsAsTheMapDoes)
{
    if (const auto missing = velmora::test::mido_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    // The lead-in's end and the three bars' ends, against the map's downbeats and last beat's end.
    const auto times = velmora::test::mido_times (out / "Take 1 tempo map.mid", { 960, 4800, 8640, 12480 });
    // At 500000 microseconds for 960 ticks, tick 960 is 0.5 s, 4800 is 2.5 s, 8640 is 4.5 s and
    // 12480 is 6.5 s. The lead-in is what puts the first bar at 0.5 s.
    const std::vector<double> expected = { 0.5, 2.5, 4.5, 6.5 };
    ASSERT_EQ (times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (times[i], expected[i], 1e-9) << i;
}

TEST_F (ExportTool, SoxAndLibltcReadTheWavFiles)
{
    const auto click = out / "Take 1 click.wav";
    // Two channels because the song, which is stereo, goes along. soxi counts samples per channel:
    // 6 s at 44100 Hz are 264600, so the file ends with the song and not with the grid.
    EXPECT_EQ (command_output (std::string (VELMORA_SOXI) + " -c '" + click.string() + "'"), "2\n");
    EXPECT_EQ (command_output (std::string (VELMORA_SOXI) + " -s '" + click.string() + "'"), "264600\n");

    std::istringstream frames (command_output (std::string (VELMORA_LTC_READER) + " '" + (out / "Take 1 timecode.wav").string() + "' 30"));
    std::string first;
    int df = 0;
    long long at = 0;
    // Only the first decoded frame is read. If the reader prints an error or nothing, the numbers
    // cannot be parsed and the test ends here.
    ASSERT_TRUE (frames >> first >> df >> at);
    EXPECT_EQ (first, "00:00:00:00");
    // The first frame must be found right at the start of the file; a larger position would mean
    // that the reader had to skip sound before it could lock on.
    EXPECT_LE (at, 2);
}

} // namespace
