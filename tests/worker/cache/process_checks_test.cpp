/*
 * Checks how the cache tells running processes from ended ones, and how a program finds its own id
 * and folder. The children are made with fork and end at once; whether they have been waited for
 * decides the expected answer.
 */
#include "worker/cache/process_checks.h"

#include <gtest/gtest.h>

#include <limits>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Waiting for the child removes it from the process table, so its id names nothing when the caller
// asks.
std::uint32_t pid_of_an_ended_child()
{
    std::fflush (stdout);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return static_cast<std::uint32_t> (child);
}

TEST (ProcessChecks, LivenessOfProcesses)
{
    struct Row { const char* name; std::uint32_t pid; bool alive; };
    // The last two ids do not fit a signed pid_t: 4294967295 would turn into -1, which in a call
    // such as kill does not mean a single process.
    const Row rows[] {
        { "this process", vm_worker::current_process_id(), true },
        { "the first process, whoever owns it", 1, true },
        { "a child that ended and was reaped", pid_of_an_ended_child(), false },
        { "id 0, which names no process", 0, false },
        { "an id beyond the system's range", std::numeric_limits<std::uint32_t>::max(), false },
        { "an id just past the signed range", static_cast<std::uint32_t> (std::numeric_limits<pid_t>::max()) + 1u, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (vm_worker::process_alive (row.pid), row.alive) << row.name;
}

TEST (ProcessChecks, AZombieCountsAsRunning)
{
    std::fflush (stdout);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::usleep (20000);
    // Until it is waited for, an ended child keeps its id, and the check does not look further
    // than that.
    EXPECT_TRUE (vm_worker::process_alive (static_cast<std::uint32_t> (child)));
    ::waitpid (child, nullptr, 0);
    EXPECT_FALSE (vm_worker::process_alive (static_cast<std::uint32_t> (child)));
}

TEST (ProcessChecks, CurrentProcessId)
{
    EXPECT_EQ (vm_worker::current_process_id(), static_cast<std::uint32_t> (::getpid()));
}

TEST (ProcessChecks, ProgramFolderHoldsThisProgram)
{
    const auto folder = vm_worker::program_folder();
    ASSERT_FALSE (folder.empty());
    EXPECT_TRUE (folder.is_absolute());
    // This name has to match the file name of the built test program.
    EXPECT_TRUE (std::filesystem::is_regular_file (folder / "test_worker_cache"));
}

} // namespace
