/*
 * Fills a cache's tmp folder with entries, runs the cleanup and checks which ones are gone. An
 * entry name holds a process id, a time stamp in milliseconds and a suffix, joined by hyphens,
 * with an optional "stale-" in front. An entry goes only if its name parses, its process has ended
 * and its stamp is more than a day old; one failed condition keeps it. The last test checks that
 * freshly made names parse back to this process and the present time.
 */
#include "worker/cache/tmp_cleanup.h"

#include "cache_test_support.h"
#include "worker/cache/cache_layout.h"
#include "worker/cache/process_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using cache_test::TempFolder;

// Gives an id that belonged to a real process which no longer runs. waitpid matters: until the
// parent collects it, an ended child remains as a zombie and its id still counts as existing.
// _exit skips the flushing of stdio buffers copied by fork, so test output is not printed twice.
std::string pid_of_an_ended_child()
{
    std::fflush (stdout);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return std::to_string (child);
}

std::int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}

// One entry to create under tmp and its expected fate; folder chooses between a directory with
// content and a plain file.
struct Entry
{
    std::string name;
    bool folder;
    bool removed;
};

TEST (TmpCleanup, OldLeftOversOfEndedProcessesGoAndEverythingElseStays)
{
    const std::string dead = pid_of_an_ended_child();
    const std::string alive = std::to_string (vm_worker::current_process_id());
    // One minute old: the process has ended, but the entry is too young to go.
    const std::string recent = std::to_string (now_ms() - 60'000);
    // The system may hand out an ended id again, so the test stops here if that has already
    // happened.
    ASSERT_FALSE (vm_worker::process_alive (static_cast<std::uint32_t> (std::stoul (dead))));

    // The stamp 1700000000000 is far more than a day in the past, so in most rows age is not what
    // saves an entry. Ids and stamps must be bare digits within range, and a single "stale-" is
    // accepted.
    const std::vector<Entry> rows {
        { dead + "-1700000000000-0a1b2c3d", true, true },
        { "stale-" + dead + "-1700000000000-0a1b2c3d", true, true },
        { dead + "-1700000000000-x", false, true },                      // a stray file goes too
        { dead + "-1700000000000-", true, true },                        // nothing is needed after the second hyphen
        { alive + "-1700000000000-0a1b2c3d", true, false },
        { "stale-" + alive + "-1700000000000-0a1b2c3d", true, false },
        { "1-1700000000000-0a1b2c3d", true, false },                     // the first process always runs
        { dead + "-" + recent + "-0a1b2c3d", true, false },
        { "notes", true, false },
        { "12-ab-cd", true, false },
        { dead + "-1700000000000", true, false },                        // one hyphen only
        { "-1700000000000-0a1b2c3d", true, false },
        { "+" + dead + "-1700000000000-0a1b2c3d", true, false },
        { dead + "-+1700000000000-0a1b2c3d", true, false },
        { dead + "--1700000000000-0a1b2c3d", true, false },              // a negative stamp is not plain digits
        { "4294967296-1700000000000-0a1b2c3d", true, false },            // the id does not fit 32 bits
        { dead + "-9223372036854775808-0a1b2c3d", true, false },         // the stamp does not fit 63 bits
        { "stale-", true, false },
        { "stale-stale-" + dead + "-1700000000000-0a1b2c3d", true, false },
    };

    const TempFolder root;
    const fs::path tmp = vm_worker::cache_tmp_folder (root.path());
    for (const auto& row : rows)
    {
        // The directory holds a nested folder with a file, so removing it takes a recursive
        // delete.
        if (row.folder)
            cache_test::write_text (tmp / row.name / "inner" / "file.npy", "data");
        else
            cache_test::write_text (tmp / row.name, "data");
    }

    vm_worker::clean_cache_tmp (root.path());

    for (const auto& row : rows)
        EXPECT_EQ (! fs::exists (tmp / row.name), row.removed) << row.name;
}

TEST (TmpCleanup, TheAgeMustBeAboveOneDay)
{
    const std::string dead = pid_of_an_ended_child();
    // A fixed present time is handed to the cleanup, which makes the one-day limit testable to the
    // millisecond. One day is 86,400,000 ms: the stamp 1,799,913,600,000 stays and
    // 1,799,913,599,999 goes.
    const std::int64_t now = 1'800'000'000'000;
    struct Row { const char* name; std::int64_t stamp; bool removed; };
    const Row rows[] {
        { "exactly one day", now - 86'400'000, false },
        { "one day and a millisecond", now - 86'400'001, true },
        { "in the future", now + 5, false },
    };

    const TempFolder root;
    const fs::path tmp = vm_worker::cache_tmp_folder (root.path());
    for (const auto& row : rows)
        fs::create_directories (tmp / (dead + "-" + std::to_string (row.stamp) + "-00000000"));

    vm_worker::clean_cache_tmp (root.path(), now);

    for (const auto& row : rows)
        EXPECT_EQ (! fs::exists (tmp / (dead + "-" + std::to_string (row.stamp) + "-00000000")), row.removed) << row.name;
}

TEST (TmpCleanup, NoTmpFolderIsNoError)
{
    // Three harmless states in turn: a root without a tmp folder, a root that does not exist, and
    // a plain file where the tmp folder should be.
    const TempFolder root;
    EXPECT_NO_THROW (vm_worker::clean_cache_tmp (root.path()));
    EXPECT_NO_THROW (vm_worker::clean_cache_tmp (root.path() / "does-not-exist"));
    cache_test::write_text (vm_worker::cache_tmp_folder (root.path()), "a file, not a folder");
    EXPECT_NO_THROW (vm_worker::clean_cache_tmp (root.path()));
}

TEST (TmpCleanup, UniqueNamesCarryThisProcessAndTheTime)
{
    // Reading the clock on both sides brackets the stamp without assuming how long the call takes.
    const std::int64_t before = now_ms();
    const std::string name = vm_worker::unique_entry_name();
    const std::int64_t after = now_ms();

    const auto origin = vm_worker::tmp_entry_origin (name);
    ASSERT_TRUE (origin.has_value()) << name;
    EXPECT_EQ (origin->pid, vm_worker::current_process_id());
    EXPECT_GE (origin->time_ms, before);
    EXPECT_LE (origin->time_ms, after);

    const std::string suffix = name.substr (name.rfind ('-') + 1);
    EXPECT_EQ (suffix.size(), 8u) << name;
    EXPECT_EQ (suffix.find_first_not_of ("0123456789abcdef"), std::string::npos) << name;
    // Two calls can fall within the same millisecond, so the process id and stamp alone would not
    // keep the names apart.
    EXPECT_NE (vm_worker::unique_entry_name(), vm_worker::unique_entry_name());
}

} // namespace
