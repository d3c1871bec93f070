// Saving over what is already at a path, reading a file's header, and the file beside a song,
// all in a scratch folder.

#include "core/saving/map_file.h"

#include "core/document/beat_map_file.h"
#include "tests/support/dense_map.h"
#include "tests/support/limited_child.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include <sys/stat.h>

namespace velmora
{
namespace
{

namespace fs = std::filesystem;

// Each map made here has the same beats and the same modified time, so when two of them give
// different outcomes the cause is the two ids alone.
BeatMap map_of (const char* docId, const char* revisionId)
{
    BeatMap map = test::build_map ({ {}, {} }, 0.5, 0.5);
    map.doc.docId = docId;
    map.doc.revisionId = revisionId;
    map.doc.modified = "2026-01-02T03:04:05Z";
    test::make_writable (map);
    return map;
}

std::string text_of (const fs::path& path)
{
    // Binary mode keeps each byte as it is on disk, which the before-and-after comparisons rely
    // on. A path that cannot be opened gives an empty string rather than an error.
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void write (const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed when this statement ends, and a
    // caller may read the file straight after. What the file held before is cut off first.
    std::ofstream (path, std::ios::binary) << text;
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. The map to save
// is at rev-2, while the tests mostly place an older revision at the target; reading rev-2 back is
// therefore proof that the save really wrote.
class MapFile : public ::testing::Test
{
protected:
    test::TempFolder scratch { "velmora-saving" };
    // Built from scratch, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    fs::path target = scratch.path() / "song.wav.velmora";
    BeatMap map = map_of ("doc-1", "rev-2");
};

TEST_F (MapFile, TargetsDecideWhetherTheSaveNeedsConsent)
{
    struct Case
    {
        const char* name;
        const char* there; ///< nullptr: nothing; "doc:rev" a beat map; anything else raw text
        // The revision the caller believes is at the target. Empty means it expects no map there,
        // so any file found counts as another document, even one with the same docId.
        const char* expected;
        SaveKind kind;
    };
    const Case cases[] = {
        { "nothing there", nullptr, "rev-1", SaveKind::NewFile },
        { "same revision", "doc-1:rev-1", "rev-1", SaveKind::SameDocument },
        { "other revision", "doc-1:rev-0", "rev-1", SaveKind::OtherDocument },
        { "other document", "doc-9:rev-1", "", SaveKind::OtherDocument },
        { "nothing expected", "doc-1:rev-1", "", SaveKind::OtherDocument },
        { "text file", "shopping list\n", "rev-1", SaveKind::OtherDocument },
    };
    for (const Case& c : cases)
    {
        // Clears what the previous row left. When nothing is there, remove returns false and does
        // not throw, so the first row passes too.
        fs::remove (target);
        std::string before;
        if (c.there != nullptr)
        {
            const std::string there = c.there;
            const auto colon = there.find (':');
            // A colon and no line break mark a beat map: "doc-1:rev-0" splits at index 5 into
            // "doc-1" and "rev-0". The temporary strings behind both c_str calls live until the
            // whole statement ends, so map_of reads valid pointers.
            if (colon != std::string::npos && there.find ('\n') == std::string::npos)
                save_beat_map (map_of (there.substr (0, colon).c_str(), there.substr (colon + 1).c_str()), target, false);
            else
                write (target, there);
            before = text_of (target);
        }
        const SaveOutcome asked = save_map_file (map, target, c.expected, false);
        EXPECT_EQ (asked.kind, c.kind) << c.name;
        // A save held back for consent is not a failure. The caller has to look at kind and
        // written, since error stays empty.
        EXPECT_TRUE (asked.error.empty()) << c.name;
        const bool may_write = c.kind != SaveKind::OtherDocument;
        EXPECT_EQ (asked.written, may_write) << c.name;
        if (! may_write)
        {
            EXPECT_EQ (text_of (target), before) << c.name;
            // The same call with consent given. The kind still names what was found at the target,
            // so consent changes whether the save writes and not how the target is classed.
            const SaveOutcome agreed = save_map_file (map, target, c.expected, true);
            EXPECT_TRUE (agreed.written) << c.name;
            EXPECT_EQ (agreed.kind, SaveKind::OtherDocument) << c.name;
        }
        // Reached by both routes: rows that wrote at once and rows that wrote only after consent
        // end with the new revision on disk.
        EXPECT_EQ (read_beat_map_file (target).doc.revisionId, "rev-2") << c.name;
    }
}

TEST_F (MapFile, ALoopOfLinksIsNeverOverwrittenUnasked)
{
    // stat fails with ELOOP even for root, so this holds under any user.
    const fs::path a = scratch.path() / "a.velmora";
    const fs::path b = scratch.path() / "b.velmora";
    // A link may point at a name that does not exist yet, so a can be made before b. The second
    // link closes the loop.
    fs::create_symlink (b, a);
    fs::create_symlink (a, b);
    const SaveOutcome asked = save_map_file (map, a, "rev-1", false);
    EXPECT_FALSE (asked.written);
    // What is at the path cannot be determined, and that counts as another document, not as an
    // empty place. Taking it for a new file would write without asking.
    EXPECT_EQ (asked.kind, SaveKind::OtherDocument);
    EXPECT_TRUE (asked.error.empty());
    // is_symlink looks at the link itself and does not follow it, so it works on a loop where a
    // plain status call would fail.
    EXPECT_TRUE (fs::is_symlink (a));
    EXPECT_TRUE (fs::is_symlink (b));

    const SaveOutcome agreed = save_map_file (map, a, "rev-1", true);
    EXPECT_FALSE (agreed.written);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The rest of the sentence is left open.
    EXPECT_EQ (agreed.error.rfind ("The beat map could not be saved to " + a.string() + ". ", 0), 0u) << agreed.error;
}

TEST_F (MapFile, ASymlinkedMapIsWrittenThroughAndTheLinkStays)
{
    fs::create_directory (scratch.path() / "maps");
    const fs::path real = scratch.path() / "maps" / "real.velmora";
    save_beat_map (map_of ("doc-1", "rev-1"), real, false);
    // The link's text is relative, so it is resolved from the folder holding the link, not from
    // the working directory. The save has to reach maps/real.velmora inside the scratch folder.
    fs::create_symlink (fs::path ("maps") / "real.velmora", target);

    const SaveOutcome outcome = save_map_file (map, target, "rev-1", false);
    EXPECT_TRUE (outcome.written);
    EXPECT_EQ (outcome.kind, SaveKind::SameDocument);
    // Putting a new file in place of the link would fail here, and would leave rev-1 in the real
    // file for the check below.
    EXPECT_TRUE (fs::is_symlink (target));
    EXPECT_EQ (read_beat_map_file (real).doc.revisionId, "rev-2");
}

TEST_F (MapFile, APrivateMapStaysPrivate)
{
    ASSERT_TRUE (save_map_file (map, target, "", false).written);
    ASSERT_EQ (::chmod (target.c_str(), 0600), 0);
    const fs::path link = scratch.path() / "linked.velmora";
    fs::create_symlink (target, link);
    // The second round goes through the link, but the permissions are read from the real file both
    // times. The expected revision is rev-2 because the save above already wrote this same map.
    for (const fs::path& path : { target, link })
    {
        const SaveOutcome saved = save_map_file (map, path, "rev-2", false);
        ASSERT_TRUE (saved.written) << path << ": " << saved.error;
        // Compares all the mode bits, so a right gained for group or others fails, and so does one
        // lost by the owner.
        EXPECT_EQ (fs::status (target).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write) << path;
    }
}

TEST_F (MapFile, AWriteFailureIsTheOutcomesSentence)
{
    const fs::path nowhere = scratch.path() / "missing" / "song.velmora";
    const SaveOutcome outcome = save_map_file (map, nowhere, "", false);
    EXPECT_FALSE (outcome.written);
    // With the parent folder absent there is nothing at the path, so the target counts as new and
    // no consent is asked. The failure comes later, at the write, and no folder is made to avoid
    // it.
    EXPECT_EQ (outcome.kind, SaveKind::NewFile);
    EXPECT_EQ (outcome.error.rfind ("The beat map could not be saved to " + nowhere.string() + ". ", 0), 0u) << outcome.error;
}

TEST_F (MapFile, RunningOutOfMemoryIsNeverAnotherVersion)
{
    if (! test::tight_limits_throw())
        GTEST_SKIP() << "A tight limit on the address space does not end in std::bad_alloc under this allocator.";
    // The map's own file, of a thirty-minute song, with the revision the save expects. In a
    // process whose memory cannot hold the file's contents as read, the save must not take it
    // for another program's version, which the user would be offered to throw the edits away for.
    BeatMap own = test::dense_map (30.0 * 60.0);
    own.doc.docId = "doc-1";
    own.doc.revisionId = "rev-1";
    test::make_writable (own);
    save_beat_map (own, target, false);
    const std::string before = text_of (target);
    // Half the file's size, so the contents cannot be held whole whatever length the dense map
    // comes to.
    const auto room = static_cast<std::uint64_t> (before.size()) / 2;

    const auto outcome = test::run_limited (room, [&] {
        try
        {
            const SaveOutcome saved = save_map_file (map, target, "rev-1", false);
            return "kind " + std::to_string (static_cast<int> (saved.kind)) + (saved.written ? ", written" : "");
        }
        catch (const std::bad_alloc&)
        {
            // Wrapped in std::string because both returns of the lambda must have the same type
            // for its return type to be deduced.
            return std::string ("out of memory");
        }
    });
    ASSERT_TRUE (outcome.ended);
    EXPECT_EQ (outcome.text, "out of memory") << "kind 2 is another version";
    EXPECT_EQ (text_of (target), before);

    // With the memory, the same save writes over its own file unasked.
    const SaveOutcome saved = save_map_file (map, target, "rev-1", false);
    EXPECT_EQ (saved.kind, SaveKind::SameDocument);
    EXPECT_TRUE (saved.written);
}

TEST_F (MapFile, ATargetLongerThanAnyMapIsAnotherFileAndIsNotRead)
{
    // A sparse file of 8 GB: telling whose it is reads none of it, and nothing is written over
    // it unasked.
    write (target, "");
    // Growing the file this way adds zeros without writing them. The cast comes before the shift
    // because 8 << 30 does not fit in a 32-bit int.
    fs::resize_file (target, std::uint64_t (8) << 30);
    const auto outcome = test::run_limited (std::uint64_t (256) << 20, [&] {
        const SaveOutcome saved = save_map_file (map, target, "rev-1", false);
        // The error is appended, so a save that ended in a failure could not pass for the plain
        // "kind 2" expected below.
        return "kind " + std::to_string (static_cast<int> (saved.kind)) + (saved.written ? ", written" : "") + saved.error;
    });
    ASSERT_TRUE (outcome.ended);
    EXPECT_EQ (outcome.text, "kind 2");
    // At most 1 MiB may be read from an 8 GiB file, which leaves room for what the process reads
    // by itself but not for a scan of the target.
    EXPECT_LT (outcome.read_bytes, 1 << 20);
    EXPECT_LT (outcome.grown_bytes, 10e6);
    EXPECT_EQ (fs::file_size (target), std::uint64_t (8) << 30);
    EXPECT_FALSE (read_map_header (target));
}

TEST_F (MapFile, HeaderCases)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool found;
    };
    const std::string schema = "{\"schema\": \"velmora.beatmap\", \"schemaVersion\": 99, ";
    const Case cases[] = {
        { "full", schema + "\"doc\": {\"docId\": \"d\", \"revisionId\": \"r\", \"modified\": \"m\"}}", true },
        { "byte-order mark", "\xEF\xBB\xBF" + schema + "\"doc\": {\"docId\": \"d\", \"revisionId\": \"r\", \"modified\": \"m\"}}", true },
        { "no modified", schema + "\"doc\": {\"docId\": \"d\", \"revisionId\": \"r\"}}", true },
        { "empty docId", schema + "\"doc\": {\"docId\": \"\", \"revisionId\": \"r\"}}", false },
        { "revisionId not text", schema + "\"doc\": {\"docId\": \"d\", \"revisionId\": 3}}", false },
        { "doc not an object", schema + "\"doc\": []}", false },
        { "other schema", "{\"schema\": \"other\", \"doc\": {\"docId\": \"d\", \"revisionId\": \"r\"}}", false },
        { "a list", "[1, 2]", false },
        { "not JSON", "{\"schema\": ", false },
        { "not UTF-8", "{\"schema\": \"velmora.beatmap\xFF\"}", false },
    };
    for (const Case& c : cases)
    {
        write (target, c.text);
        const std::optional<MapHeader> header = read_map_header (target);
        EXPECT_EQ (header.has_value(), c.found) << c.name;
        if (header)
        {
            EXPECT_EQ (header->docId, "d") << c.name;
            EXPECT_EQ (header->revisionId, "r") << c.name;
            // A header without a modified time is still a header, with that field empty. The two
            // ids, in contrast, must be present as non-empty text.
            EXPECT_EQ (header->modified, c.text.find ("modified") != std::string::npos ? "m" : "") << c.name;
        }
    }
    // A folder and an absent path both give no header, and neither throws.
    EXPECT_FALSE (read_map_header (scratch.path()));
    EXPECT_FALSE (read_map_header (scratch.path() / "absent.velmora"));
}

TEST_F (MapFile, TheMapBesideASongKeepsTheWholeName)
{
    // The ending is added to the whole name and its case is kept, so song.wav and song.flac in one
    // folder get two different map files.
    EXPECT_EQ (map_path_beside ("/music/song.flac"), fs::path ("/music/song.flac.velmora"));
    EXPECT_EQ (map_path_beside ("/music/song.WAV"), fs::path ("/music/song.WAV.velmora"));

    const fs::path audio = scratch.path() / "song.wav";
    EXPECT_FALSE (find_map_beside (map, audio));
    save_beat_map (map_of ("doc-1", "rev-1"), map_path_beside (audio), false);
    // Reported because the map beside the song has the same docId but another revision than the
    // open one. The checks below show the other sides: the same revision, another document and an
    // empty path each give nothing.
    const std::optional<MapHeader> other = find_map_beside (map, audio);
    ASSERT_TRUE (other);
    EXPECT_EQ (other->revisionId, "rev-1");
    EXPECT_FALSE (find_map_beside (map_of ("doc-1", "rev-1"), audio));
    EXPECT_FALSE (find_map_beside (map_of ("doc-9", "rev-5"), audio));
    EXPECT_FALSE (find_map_beside (map, ""));
}

} // namespace
} // namespace velmora
