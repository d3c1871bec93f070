/*
 * Writes, looks up and deliberately spoils the index entries that lead from a file's hash to its
 * pcmSha. A lookup gives either a well-formed hash or nothing, so a damaged or unreadable entry is
 * treated like a missing one. Writing reports a failure by throwing, and record_index_entry turns
 * that into a warning for the caller's list.
 */
#include "worker/cache/index_entry.h"

#include "cache_test_support.h"
#include "worker/cache/cache_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using cache_test::TempFolder;

const std::string file_sha (64, 'f');
const std::string pcm_sha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST (IndexEntry, WrittenCompactAndFoundAgain)
{
    const TempFolder folder;
    const fs::path root = folder.path() / "new-cache";
    vm_worker::write_index_entry (root, file_sha, pcm_sha);

    const fs::path path = root / "index" / (file_sha + ".json");
    EXPECT_EQ (vm_worker::index_entry_path (root, file_sha), path);
    // The whole text is compared, so extra white space or members fail here, although the reader
    // accepts both, as the last row of the table below shows.
    EXPECT_EQ (cache_test::read_text (path), "{\"pcmSha\":\"" + pcm_sha + "\"}");
    EXPECT_EQ (vm_worker::find_index_entry (root, file_sha), pcm_sha);

    // A second write for the same file must replace the entry rather than fail or keep the old
    // hash.
    const std::string other (64, 'c');
    vm_worker::write_index_entry (root, file_sha, other);
    EXPECT_EQ (vm_worker::find_index_entry (root, file_sha), other);
    EXPECT_EQ (std::distance (fs::directory_iterator (root / "index"), fs::directory_iterator()), 1) << "no temporary file stays";
}

TEST (IndexEntry, OnlyAWellFormedEntryCounts)
{
    // Content without a value means that no file is written at all, unlike an empty string, which
    // makes an empty file.
    struct Row { const char* name; std::optional<std::string> content; bool found; };
    // Some bad hashes have the right length: the separator row is 32 + 1 + 31 = 64 characters and
    // the NUL row 63 + 1 = 64 once its escape is decoded. A length check alone would let them
    // through.
    const std::vector<Row> rows {
        { "no entry", std::nullopt, false },
        { "not JSON", std::string ("pcm-123"), false },
        { "empty file", std::string(), false },
        { "a list", "[\"" + pcm_sha + "\"]", false },
        { "no pcmSha member", "{\"fileSha\":\"" + pcm_sha + "\"}", false },
        { "pcmSha a number", std::string ("{\"pcmSha\":12}"), false },
        { "pcmSha climbing out of the cache", std::string ("{\"pcmSha\":\"../../../../etc\"}"), false },
        { "pcmSha with a separator", "{\"pcmSha\":\"" + pcm_sha.substr (0, 32) + "/" + pcm_sha.substr (33) + "\"}", false },
        { "pcmSha upper-case", "{\"pcmSha\":\"" + std::string (64, 'A') + "\"}", false },
        { "pcmSha 63 digits", "{\"pcmSha\":\"" + pcm_sha.substr (1) + "\"}", false },
        { "pcmSha empty", std::string ("{\"pcmSha\":\"\"}"), false },
        { "pcmSha with a NUL", "{\"pcmSha\":\"" + pcm_sha.substr (0, 63) + "\\u0000\"}", false },
        { "pretty with other members", "{\n  \"x\": 1,\n  \"pcmSha\": \"" + pcm_sha + "\"\n}\n", true },
    };

    for (const auto& row : rows)
    {
        const TempFolder root;
        if (row.content)
            cache_test::write_text (vm_worker::index_entry_path (root.path(), file_sha), *row.content);
        const auto found = vm_worker::find_index_entry (root.path(), file_sha);
        EXPECT_EQ (found.has_value(), row.found) << row.name;
        if (found)
        {
            EXPECT_EQ (*found, pcm_sha) << row.name;
        }
    }
}

TEST (IndexEntry, AnEntryThatCannotBeReadCountsAsAbsent)
{
    const TempFolder root;
    fs::create_directories (vm_worker::index_entry_path (root.path(), file_sha));   // a folder in its place
    EXPECT_FALSE (vm_worker::find_index_entry (root.path(), file_sha).has_value());
}

TEST (IndexEntry, AFailedWriteBecomesAWarning)
{
    const TempFolder root;
    // A plain file named index keeps the folder from being made. Unlike closed permissions, this
    // stops root as well.
    cache_test::write_text (root.path() / "index", "a file where the folder goes");

    EXPECT_THROW (vm_worker::write_index_entry (root.path(), file_sha, pcm_sha), fs::filesystem_error);

    std::vector<std::string> warnings { "earlier" };
    vm_worker::record_index_entry (root.path(), file_sha, pcm_sha, warnings);
    ASSERT_EQ (warnings.size(), 2u);
    EXPECT_EQ (warnings[0], "earlier");
    const std::string& warning = warnings[1];
    // A search backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ (warning.rfind ("The index entry of this file could not be written (", 0), 0u) << warning;
    EXPECT_NE (warning.find ((root.path() / "index").string()), std::string::npos) << warning;
    const std::string ending = "). The result is in place; the next run decodes the file again to find it.";
    EXPECT_EQ (warning.substr (warning.size() - ending.size()), ending) << warning;

    std::vector<std::string> none;
    const TempFolder fine;
    vm_worker::record_index_entry (fine.path(), file_sha, pcm_sha, none);
    EXPECT_TRUE (none.empty());
}

} // namespace
