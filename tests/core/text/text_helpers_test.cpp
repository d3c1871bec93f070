/*
 * Checks the helpers that turn positions, counts, times and long names into display text, and the
 * test of whether two paths mean one file. The text helpers are compared with exact expected
 * output; elided text also goes through the UTF-8 functions, since a cut in the wrong place would
 * give broken characters. The path test needs real files, so its fixture builds a folder before
 * the test and removes it after.
 */
#include "core/text/same_file_path.h"
#include "core/text/text_helpers.h"
#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h> // getpid

namespace
{

namespace fs = std::filesystem;

TEST (BarBeatText, NamesBarAndBeatOrNoBeat)
{
    EXPECT_EQ (velmora::bar_beat_text (velmora::BarBeat { 12, 3 }), "bar 12 beat 3");
    EXPECT_EQ (velmora::bar_beat_text (velmora::BarBeat { -1, 0 }), "bar -1 beat 0");
    EXPECT_EQ (velmora::bar_beat_text (std::nullopt), "no beat");
    // The lowest 64-bit value has no positive counterpart, so a formatter that negated it first
    // would overflow.
    EXPECT_EQ (velmora::bar_beat_text (velmora::BarBeat { std::numeric_limits<std::int64_t>::min(), 1 }),
               "bar -9223372036854775808 beat 1");
}

TEST (CountText, TakesTheSingularOnlyForOne)
{
    EXPECT_EQ (velmora::count_text (0, "marker", "markers"), "0 markers");
    EXPECT_EQ (velmora::count_text (1, "marker", "markers"), "1 marker");
    EXPECT_EQ (velmora::count_text (2, "marker", "markers"), "2 markers");
    EXPECT_EQ (velmora::count_text (18446744073709551615u, "file", "files"), "18446744073709551615 files");
}

TEST (ElideMiddle, ShortensByCodePointsAroundThreeFullStops)
{
    const std::string twelve = "abcdefghijkl";
    const std::string e_acute = "\xC3\xA9";    // two bytes
    const std::string euro = "\xE2\x82\xAC";   // three bytes
    const std::string smile = "\xF0\x9F\x98\x80"; // four bytes

    std::string accented; // 13 code points, 24 bytes
    for (int i = 0; i < 13; ++i)
        accented += i % 3 == 0 ? e_acute : (i % 3 == 1 ? euro : smile);

    std::string accented_twelve; // 12 code points
    for (int i = 0; i < 12; ++i)
        accented_twelve += e_acute;

    const std::string path40 = "/home/someone/Music/Albums/A long artist name/Track 01 - A very long title.wav";

    struct Case { const char* name; std::string text; std::size_t max; std::string expected; };
    // A third of what the three full stops leave, rounded down, stays in front and the rest
    // behind: a maximum of 12 gives 3 + 3 + 6, 13 gives 3 + 3 + 7 and 40 gives 12 + 3 + 25. Maxima
    // below 12 count as 12.
    const Case cases[] = {
        { "12 characters at maximum 5 unchanged", twelve, 5, twelve },
        { "13 characters at maximum 5 shortened as 12", twelve + "m", 5, "abc...hijklm" },
        { "maximum 0 counts as 12", twelve + "m", 0, "abc...hijklm" },
        { "12 two-byte characters unchanged", accented_twelve, 12, accented_twelve },
        { "13 mixed-width characters", accented, 12,
          e_acute + euro + smile + "..." + euro + smile + e_acute + euro + smile + e_acute },
        { "short text", "abc", 40, "abc" },
        { "empty", "", 12, "" },
        { "maximum 40 keeps 12 and 25", path40, 40, path40.substr (0, 12) + "..." + path40.substr (path40.size() - 25) },
        { "maximum 13", "0123456789abcdef", 13, "012...9abcdef" },
    };
    for (const auto& c : cases)
    {
        const auto got = velmora::elide_middle (c.text, c.max);
        EXPECT_EQ (got, c.expected) << c.name;
        EXPECT_TRUE (velmora::is_valid_utf8 (got)) << c.name;
        if (got != c.text)
        {
            // Shortened text uses up the whole maximum. std::max needs its type named because 12
            // is an int and c.max a size_t.
            EXPECT_EQ (velmora::utf8_length (got), std::max<std::size_t> (c.max, 12)) << c.name;
        }
    }
}

TEST (FormatClockTime, RoundsHalvesAwayFromZeroAndKeepsTheSignOfTheTime)
{
    struct Case { const char* name; double time; const char* text; };
    // Unlike in clock_text, the sign comes from the time and not from the rounded result, so
    // -0.0004 keeps it while minus zero has none. The hours field appears from 3600 seconds on.
    // The largest text is 9223372036854775807 milliseconds, the top of a signed 64-bit integer,
    // and the negative limit is its exact mirror.
    const Case cases[] = {
        { "zero", 0.0, "0:00.000" },
        { "minutes and seconds", 83.5, "1:23.500" },
        { "hours", 3725.25, "1:02:05.250" },
        { "below half a millisecond", 0.0004, "0:00.000" },
        { "half a millisecond rounds up", 0.0005, "0:00.001" },
        { "small negative keeps its sign", -0.0004, "-0:00.000" },
        { "negative half rounds away from zero", -0.0005, "-0:00.001" },
        { "exactly one hour", 3600.0, "1:00:00.000" },
        { "rounds up into the next minute", 59.9996, "1:00.000" },
        { "rounds up into the next hour", 3599.9996, "1:00:00.000" },
        { "negative hours", -3725.25, "-1:02:05.250" },
        { "many hours", 360000.0, "100:00:00.000" },
        { "minus zero", -0.0, "0:00.000" },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), "0:00.000" },
        { "infinity pinned to the largest", std::numeric_limits<double>::infinity(), "2562047788015:12:55.807" },
        { "huge negative pinned", -1e300, "-2562047788015:12:55.807" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::format_clock_time (c.time), c.text) << c.name;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class SameFilePath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder;
        // a folder left under the same name is cleared first.
        folder = fs::temp_directory_path() / ("velmora-same-file-" + std::to_string (::getpid()));
        fs::remove_all (folder);
        fs::create_directories (folder / "sub");
        touch (folder / "Song.wav");
        // Differs from the file above only in case, so the temporary folder must be on a file
        // system that tells the two apart.
        touch (folder / "song.wav");
        touch (folder / "other.wav");
    }

    void TearDown() override
    {
        // Given an error code, remove_all reports a file system error there and does not throw, so
        // a failed clean-up does not fail the test.
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    static void touch (const fs::path& p) { std::ofstream (p) << "x"; }

    fs::path folder;
};

TEST_F (SameFilePath, ComparesExactNormalTextThenTheFileSystem)
{
    fs::create_symlink (folder / "Song.wav", folder / "link.wav");
    fs::create_hard_link (folder / "Song.wav", folder / "hard.wav");
    const fs::path song = folder / "Song.wav";
    const fs::path relative_song = fs::relative (song);

    struct Case { const char* name; fs::path a; fs::path b; bool same; };
    // Missing files can match only by their normalised text, existing ones also by what the file
    // system says they are, which is how links count as the same. An empty path equals nothing,
    // not even another empty one. A name of 300 characters is longer than common file systems
    // allow, and the answer is then false and not an exception.
    const Case cases[] = {
        { "same text", song, song, true },
        { "dot and doubled slash, missing file", "/music/./Song.wav", "/music//Song.wav", true },
        { "dot-dot, missing file", "/music/sub/../Song.wav", "/music/Song.wav", true },
        { "case differs, missing files", "/music/Song.wav", "/music/song.wav", false },
        { "case differs, both exist", song, folder / "song.wav", false },
        { "backslashes are part of a name", "/music\\Song.wav", "/music/Song.wav", false },
        { "different existing files", song, folder / "other.wav", false },
        { "one path missing", song, folder / "missing.wav", false },
        { "symbolic link", folder / "link.wav", song, true },
        { "hard link", folder / "hard.wav", song, true },
        { "relative and absolute", relative_song, song, true },
        { "through a folder and back", folder / "sub" / ".." / "Song.wav", song, true },
        { "first empty", "", song, false },
        { "second empty", song, "", false },
        { "both empty", "", "", false },
        { "name too long to inspect", folder / std::string (300, 'a'), song, false },
        { "folder with and without a final slash", folder / "sub", folder / "sub" / "", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::same_file_path (c.a, c.b), c.same) << c.name;
        EXPECT_EQ (velmora::same_file_path (c.b, c.a), c.same) << c.name << " (swapped)";
    }
}

} // namespace
