/*
 * Checks what write_export puts on disk and what it reports when it carries out a plan from
 * plan_export. A test builds a small map, picks outputs with chosen, plans, and writes into a
 * temporary folder of its own; it then compares the outcome's lists and message with what
 * entries_in finds there. Planning and writing are separate calls, so a test can remove the folder
 * or alter the plan in between. The WriteExportTogether tests look at two WAV files streaming on
 * two threads, also when one thread runs out of memory.
 */
#include "core/export/export_writing.h"

#include "core/files/files.h"
#include "core/threads/usable_processors.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace
{

using velmora::ExportSettings;
using velmora::test::build_map;
using velmora::test::make_audio;
using velmora::test::TempFolder;

// Sorted because directory_iterator gives the entries in no set order. Comparing the whole list
// with the expected one also catches a leftover temporary file, which a check for single names
// would miss.
std::vector<std::string> entries_in (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

// Two bars of four beats, half a second apart, fill the 4-second song, and one marker sits at 1
// second. The numbers expected below follow from this: 8 clicks, 32000 samples at 8 kHz, and 120
// timecode frames at 30 fps, the last one being 00:00:03:29.
velmora::BeatMap song_map()
{
    auto map = build_map ({ { 4 }, { 4 } }, 0.0, 0.5, 4.0);
    map.cues = { velmora::test::make_marker (1, 1.0, "Go") };
    return map;
}

ExportSettings chosen (const std::filesystem::path& folder, bool magicq, bool ltc, bool click)
{
    ExportSettings settings;
    settings.folder = folder;
    settings.nameStart = "Song";
    settings.markers = magicq;
    settings.markersFormat = velmora::markers_format_magicq;
    settings.ltc = ltc;
    settings.click = click;
    // 8 kHz is the lowest rate LtcGenerator accepts, so a 4-second file stays at 32000 samples a
    // channel.
    settings.clickRate = settings.ltcRate = 8000;
    return settings;
}

std::string folder_text (const TempFolder& folder)
{
    return folder.path().string();
}

TEST (WriteExport, SmallFilesAloneNeedNoProgress)
{
    const TempFolder folder;
    const auto plan = velmora::plan_export (song_map(), chosen (folder.path(), true, false, false), nullptr);
    int calls = 0;
    const auto outcome = velmora::write_export (plan, [&] (double, const std::string&) { ++calls; }, nullptr);
    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (outcome.cancelled);
    ASSERT_EQ (outcome.written.size(), 1u);
    EXPECT_EQ (outcome.written[0], folder.path() / "Song MagicQ.csv");
    EXPECT_EQ (outcome.writtenTitles, (std::vector<std::string> { "1 marker, timecode at 30 fps" }));
    EXPECT_EQ (outcome.message, "Wrote 1 file to " + folder_text (folder) + ": Song MagicQ.csv (1 marker, timecode at 30 fps).");
    const auto bytes = velmora::read_file (outcome.written[0]);
    // The marker at 1.0 s becomes 00:00:01:00 at 30 fps. Rows end in CR LF, and the empty comment
    // still leaves its comma behind the name.
    EXPECT_EQ (std::string (bytes.begin(), bytes.end()), "Timecode,Name,Comment\r\n00:00:01:00,Go,\r\n");
}

// Four outputs are asked for and two can be written: with the cues cleared the marker file has
// nothing to hold, and this map has no lanes for the hits file. Those two must appear in the
// message with their reasons.
TEST (WriteExport, WritesTheWavFilesAndTellsOfEachFile)
{
    const TempFolder folder;
    auto map = song_map();
    map.cues.clear();
    auto settings = chosen (folder.path(), true, true, true);
    settings.hits = true;
    std::ofstream (folder.path() / "Song click.wav") << "the user's old file";
    const auto plan = velmora::plan_export (map, settings, nullptr);
    std::vector<double> fractions;
    std::vector<std::string> texts;
    const auto outcome = velmora::write_export (plan, [&] (double p, const std::string& text) {
        fractions.push_back (p);
        texts.push_back (text);
    }, nullptr);

    EXPECT_EQ (entries_in (folder.path()), (std::vector<std::string> { "Song click.wav", "Song timecode.wav" }));
    // The WAV header takes 44 bytes; 4 s of one channel at 8000 samples of 2 bytes make the other
    // 64000.
    EXPECT_EQ (std::filesystem::file_size (folder.path() / "Song click.wav"), 44u + 2 * 32000) << "the old file was replaced";
    EXPECT_EQ (outcome.message,
               "Wrote 2 files to " + folder_text (folder) + ": Song timecode.wav (LTC at 30 fps, 00:00:00:00 to 00:00:03:29, mono, "
               "8 kHz, 16-bit), Song click.wav (8 clicks (2 bars), 8 kHz, 16-bit). Not written: Song MagicQ.csv: This song has no "
               "markers yet, so there is nothing to write. Song hits.csv: The map has no lanes (it was analysed with --no-lanes, or by a "
               "version before the hits lane). Analyse the song again to get them.");
    EXPECT_EQ (outcome.notWritten.size(), 2u);
    ASSERT_FALSE (fractions.empty());
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ (fractions.back(), 1.0);
    // The two files may stream together, yet the first report has to name the plan's first WAV
    // file and the last report its last one.
    EXPECT_EQ (texts.front(), "Writing Song timecode.wav");
    EXPECT_EQ (texts.back(), "Writing Song click.wav");
}

TEST (WriteExport, ATurnedDownClickSaysByHowMuch)
{
    const TempFolder folder;
    // No beats and no markers: the song alone, with one sample at twice full scale.
    const auto audio = make_audio (8000, 1, 800, [] (std::uint64_t f, std::uint32_t) { return f == 10 ? 1.99993896484375f : 0.0f; });
    velmora::BeatMap map;
    auto settings = chosen (folder.path(), false, false, true);
    settings.clickWithSong = true;
    // At a song level of 1.0 the peak stays 1.99993896484375, twice the largest 16-bit sample
    // (32767/32768). Halving it is 20 * log10 (2) = 6.02 dB, told as 6.0.
    settings.clickSong = 1.0;
    const auto outcome = velmora::write_export (velmora::plan_export (map, settings, audio), {}, nullptr);
    ASSERT_EQ (outcome.writtenTitles.size(), 1u);
    EXPECT_EQ (outcome.writtenTitles[0], "0 clicks (0 bars), with the song, 8 kHz, 16-bit, turned down by 6.0 dB to avoid clipping");
    EXPECT_NE (outcome.message.find ("(0 clicks (0 bars), with the song, 8 kHz, 16-bit, turned down by 6.0 dB to avoid clipping)."),
               std::string::npos);
}

TEST (WriteExport, ACancelWritesNothing)
{
    struct Case { const char* name; bool wavs; bool set_before; };
    const Case cases[] = {
        { "set before, small files only", false, true },
        { "set before, with WAV files", true, true },
        { "set while the timecode streams", true, false },
    };
    for (const auto& c : cases)
    {
        const TempFolder folder;
        const auto plan = velmora::plan_export (song_map(), chosen (folder.path(), true, c.wavs, c.wavs), nullptr);
        std::atomic<bool> cancel { c.set_before };
        // In the third case the flag goes up once more than a fifth is done, with part of the WAV
        // data already rendered. The marker file has to be held back as well, since the folder
        // must end up empty.
        const auto outcome = velmora::write_export (plan, [&] (double p, const std::string&) { if (p > 0.2) cancel = true; }, &cancel);
        EXPECT_TRUE (outcome.cancelled) << c.name;
        EXPECT_EQ (outcome.message, "Export cancelled: nothing was written.") << c.name;
        // A cancelled export does not list its files under notWritten either: they did not fail,
        // so there is no reason to give for them.
        EXPECT_TRUE (outcome.written.empty() && outcome.notWritten.empty() && outcome.writtenTitles.empty()) << c.name;
        EXPECT_TRUE (entries_in (folder.path()).empty()) << c.name << ": no file and no temporary file";
    }
}

// The plan is made while the folder exists, so write_export has to look again. The same plan is
// used twice, first with the folder removed, then with a file of that name in its place.
TEST (WriteExport, AFolderThatIsGoneOrIsAFileStopsIt)
{
    const TempFolder folder;
    const auto target = folder.path() / "out";
    std::filesystem::create_directory (target);
    const auto plan = velmora::plan_export (song_map(), chosen (target, true, true, false), nullptr);
    std::filesystem::remove (target);
    const auto gone = velmora::write_export (plan, {}, nullptr);
    const std::string gone_text = "The folder " + target.string() + " is not there (any more), so nothing was written. Choose another folder.";
    EXPECT_EQ (gone.message, gone_text);
    // The reason stands once for the whole export, although the plan holds two files.
    EXPECT_EQ (gone.notWritten, (std::vector<std::string> { gone_text }));

    std::ofstream (target) << "a file";
    const auto file = velmora::write_export (plan, {}, nullptr);
    EXPECT_EQ (file.message, "The folder " + target.string() + " is not a folder, so nothing was written. Choose another folder.");
    EXPECT_EQ (entries_in (folder.path()), (std::vector<std::string> { "out" }));

    // Default settings name no folder, so the problem is there from planning on, and write_export
    // must pass it on as its message.
    const auto problem = velmora::write_export (velmora::plan_export (song_map(), ExportSettings {}, nullptr), {}, nullptr);
    EXPECT_EQ (problem.message, "Say where to write the files: choose a folder.");
    EXPECT_EQ (problem.notWritten, (std::vector<std::string> { problem.message }));
}

TEST (WriteExport, EveryFileNotedWritesNothing)
{
    const TempFolder folder;
    velmora::BeatMap map; // no markers, no length
    const auto plan = velmora::plan_export (map, chosen (folder.path(), true, false, true), nullptr);
    const auto outcome = velmora::write_export (plan, {}, nullptr);
    EXPECT_TRUE (outcome.written.empty());
    EXPECT_EQ (outcome.message, "Not written: Song MagicQ.csv: This song has no markers yet, so there is nothing to write. "
                                "Song click.wav: The song has no length, so there is nothing to write.");
    EXPECT_TRUE (entries_in (folder.path()).empty());
}

// One WAV file fails during the write and the other must still be put in place. The level is set
// above the 0 dBFS limit after planning, so the refusal comes from the writer and not from a note
// in the plan.
TEST (WriteExport, AFailingTimecodeFileCostsOnlyItself)
{
    const TempFolder folder;
    auto plan = velmora::plan_export (song_map(), chosen (folder.path(), false, true, true), nullptr);
    ASSERT_EQ (plan.files.size(), 2u);
    ASSERT_EQ (plan.files[0].note, "");
    // The timecode writer refuses when it plans again; the plan itself has no note for it.
    plan.settings.ltcLevel = 3.0;
    std::vector<double> fractions;
    const auto outcome = velmora::write_export (plan, [&] (double p, const std::string&) { fractions.push_back (p); }, nullptr);
    EXPECT_EQ (entries_in (folder.path()), (std::vector<std::string> { "Song click.wav" }));
    EXPECT_EQ (outcome.notWritten, (std::vector<std::string> { "Song timecode.wav: The level of the timecode is from -60 to 0 dBFS." }));
    ASSERT_FALSE (fractions.empty());
    // The two files stream at the same time, so the timecode's failure may come before or after
    // the click's blocks; either way its share counts as done and the progress reaches the end.
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ (fractions.back(), 1.0);
}

} // namespace

TEST (WriteExportTogether, TheWavFilesStreamAtTheSameTimeAndReportOneAtATime)
{
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: the files stream one after the other";
    const TempFolder folder;
    const auto plan = velmora::plan_export (song_map(), chosen (folder.path(), false, true, true), nullptr);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> inside { 0 };
    bool overlapped = false;
    const auto outcome = velmora::write_export (plan, [&] (double, const std::string&) {
        // Counts the calls now running: a second caller that enters before the first has left
        // brings the count to 2.
        overlapped = overlapped || ++inside > 1;
        {
            const std::lock_guard<std::mutex> guard (lock);
            threads.insert (std::this_thread::get_id());
        }
        // Staying inside for a millisecond widens the window in which a second call at the same
        // time would be noticed.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        --inside;
    }, nullptr);
    EXPECT_EQ (outcome.written.size(), 2u);
    EXPECT_EQ (threads.size(), 2u) << "the timecode and the click are rendered on two threads";
    EXPECT_FALSE (overlapped) << "the progress function is called by one thread at a time";
}

TEST (WriteExportTogether, AFailureOnAStreamingThreadReachesTheCallerAndPutsNothingInPlace)
{
    // Every allocation of the other thread fails, so does the progress function there, as the
    // program's does when it posts the progress: the export must end on the calling thread, by
    // an outcome or by the failure, with no file of the export (nor a temporary one) left in
    // the folder, not end the program.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no other thread is started";
    const TempFolder folder;
    const auto plan = velmora::plan_export (song_map(), chosen (folder.path(), false, true, true), nullptr);
    std::mutex lock;
    std::vector<std::string> texts;
    // Copying and storing the text needs memory, so on the other thread a report can fail with
    // bad_alloc, as the rendering can.
    const auto progress = [&] (double, const std::string& text) {
        const std::lock_guard<std::mutex> guard (lock);
        texts.push_back (text);
    };
    bool seen = false;
    // Whether the second thread gets a file to stream can differ from run to run, so the export is
    // repeated until an allocation was refused there, 20 times at most.
    for (int attempt = 0; attempt < 20 && ! seen; ++attempt)
    {
        texts.reserve (100000); // the calling thread's reports need no new memory
        const velmora::test::WorkerAllocationsFail fail;
        bool threw = false;
        try
        {
            (void) velmora::write_export (plan, progress, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        seen = fail.failed();
        // bad_alloc must reach this thread exactly when an allocation was refused: a failure may
        // not be lost, nor may one appear without cause.
        EXPECT_EQ (threw, seen) << "attempt " << attempt;
        // An attempt that went through leaves its files, which are removed so that the next one
        // starts empty. After a throw nothing is removed, so the check for an empty folder below
        // can see leftovers.
        if (! threw)
            for (const auto& name : entries_in (folder.path()))
                std::filesystem::remove (folder.path() / name);
        texts.clear();
    }
    EXPECT_TRUE (seen) << "no file was streamed on a second thread";
    EXPECT_TRUE (entries_in (folder.path()).empty());
    EXPECT_EQ (velmora::write_export (plan, progress, nullptr).written.size(), 2u);
}

TEST (WriteExportTogether, AFileThatRanOutOfMemoryIsToldInASentence)
{
    // Only the streaming thread runs out, so the export ends in an outcome that tells which
    // file was not written and why, as the user reads it.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no other thread is started";
    const TempFolder folder;
    const auto plan = velmora::plan_export (song_map(), chosen (folder.path(), false, true, true), nullptr);
    bool seen = false;
    for (int attempt = 0; attempt < 20 && ! seen; ++attempt)
    {
        velmora::ExportOutcome outcome;
        {
            // The refusals are limited to this block, so the checks and the file removal below run
            // with memory available again.
            const velmora::test::WorkerAllocationsFail fail;
            // With no progress function to fail, the failure belongs to a file and must come back
            // in notWritten; an exception would fail the test.
            outcome = velmora::write_export (plan, {}, nullptr);
            seen = fail.failed();
        }
        for (const auto& line : outcome.notWritten)
        {
            // The file name is the part before the first colon. Either file may be the one the
            // other thread was streaming, so both names are accepted.
            const auto name = line.substr (0, line.find (':'));
            EXPECT_TRUE (name == "Song click.wav" || name == "Song timecode.wav") << line;
            EXPECT_EQ (line, name + ": It could not be written because the computer ran out of memory.");
        }
        // A refused allocation and a line in notWritten must go together, so a failure cannot pass
        // unreported.
        EXPECT_EQ (outcome.notWritten.empty(), ! seen) << "attempt " << attempt;
        for (const auto& name : entries_in (folder.path()))
            std::filesystem::remove (folder.path() / name);
    }
    EXPECT_TRUE (seen) << "no file was streamed on a second thread";
}
