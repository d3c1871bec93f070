/*
 * Pins down three small text rules: the order of the paths to try for a map's audio, the extension
 * taken from a path, and the short summary of a map's problems. Each test runs a table of cases
 * and labels a failure with its case. No audio file is created, so the candidate list has to come
 * from the path rules and not from what exists on disk.
 */
#include "core/song/audio_candidates.h"
#include "core/song/problem_summary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using Paths = std::vector<std::filesystem::path>;

// Appends the ten sibling paths after front, lower case before upper case for each extension. The
// order has to match audio_candidates exactly, since the vectors are compared element by element.
Paths with_map_extensions (Paths front, const std::filesystem::path& stem)
{
    for (const char* extension : { ".wav", ".WAV", ".flac", ".FLAC", ".mp3", ".MP3", ".aiff", ".AIFF", ".aif", ".AIF" })
        front.push_back (stem.string() + extension);
    return front;
}

TEST (AudioCandidates, FollowTheHintTheSourceTheFolderThenTheMapsSiblings)
{
    struct Case
    {
        const char* name;
        std::string source;
        std::filesystem::path mapPath;
        std::optional<std::filesystem::path> audio;
        std::filesystem::path folder;
        std::filesystem::path hint;
        Paths expected;
    };
    // In the second case the source stands first, then its file name inside the folder, then the
    // ten siblings, twelve paths in all. The Windows source yields no path of its own, just a.flac
    // looked for in /maps.
    const Case cases[] = {
        { "chosen audio alone", "/music/a.flac", "/maps/a.velmora", std::filesystem::path ("/x/chosen.wav"), "/maps",
          "/h/hint.wav", { "/x/chosen.wav" } },
        { "source, folder + source name, siblings", "/music/a.flac", "/maps/a.velmora", std::nullopt, "/maps", "",
          with_map_extensions ({ "/music/a.flac", "/maps/a.flac" }, "/maps/a") },
        { "a Windows source counts by its name after the last backslash", "C:\\Music\\a.flac", "/maps/a.velmora",
          std::nullopt, "/maps", "", with_map_extensions ({ "/maps/a.flac" }, "/maps/a") },
        { "a relative source is only a name in the folder", "song.wav", "", std::nullopt, "/maps", "",
          { "/maps/song.wav" } },
        { "a relative source without a folder gives nothing", "song.wav", "", std::nullopt, "", "", {} },
        { "an absolute hint goes first", "/music/a.flac", "", std::nullopt, "", "/h/hint.wav",
          { "/h/hint.wav", "/music/a.flac" } },
        { "a hint equal to the source is not tried twice", "/music/a.flac", "", std::nullopt, "", "/music/a.flac",
          { "/music/a.flac" } },
        { "a relative hint is only a name in the folder", "", "", std::nullopt, "/maps", "sub/hint.wav",
          { "/maps/hint.wav" } },
        { "a relative hint without a folder is dropped", "", "", std::nullopt, "", "hint.wav", {} },
        { "the map's siblings keep its name", "", "/maps/Live Set.velmora", std::nullopt, "/maps", "",
          with_map_extensions ({}, "/maps/Live Set") },
    };
    for (const auto& c : cases)
    {
        velmora::BeatMap map;
        map.source.path = c.source;
        EXPECT_EQ (velmora::audio_candidates (map, c.mapPath, c.audio, c.folder, c.hint), c.expected) << c.name;
    }
}

TEST (AudioCandidates, ExtensionIsLowerCaseAndFollowsTheLastDotOfTheName)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The dot of a.b belongs to a folder and the leading dot of .hidden starts the name, so
    // neither begins an extension, while a trailing dot counts as one by itself. The bytes 0xff
    // 0xfe are not valid UTF-8 and must pass without an error.
    const Case cases[] = {
        { "/a/SONG.VELMORA", ".velmora" }, { "/a/song.tar.Wav", ".wav" }, { "/a/.hidden", "" }, { "/a/noext", "" },
        { "/a.b/noext", "" },             { ".", "" },                    { "..", "" },         { "/a/x.", "." },
        { "/a/\xff\xfe.FLAC", ".flac" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::audio_extension (c.path), c.expected) << c.path;
}

TEST (ProblemSummary, ListsThreeProblemsAndCountsTheRest)
{
    const std::vector<velmora::MapProblem> five {
        { "V1", "One." }, { "V2", "Two." }, { "L1", "Three." }, { "M1", "Four." }, { "S1", "Five." },
    };
    struct Case
    {
        std::size_t count;
        const char* expected;
    };
    const Case cases[] = {
        { 0, "" },
        { 1, "V1: One." },
        { 3, "V1: One. V2: Two. L1: Three." },
        { 5, "V1: One. V2: Two. L1: Three. (and 2 more)" },
    };
    for (const auto& c : cases)
    {
        // Takes the first count entries, so count may not exceed five. Three problems are written
        // out in full; with five, 5 - 3 = 2 go into the closing count.
        const std::vector<velmora::MapProblem> problems (five.begin(), five.begin() + static_cast<std::ptrdiff_t> (c.count));
        EXPECT_EQ (velmora::describe_problems (problems), c.expected) << c.count;
    }
}

} // namespace
