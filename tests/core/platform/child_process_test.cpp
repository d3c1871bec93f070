/*
 * Runs a real helper program through ChildProcess and checks the whole life of a child: starting
 * it with arguments and a request, reading its output, waiting for its exit code, ending it and
 * collecting it. The first argument selects what the helper does, such as "echo", "silent" or
 * "sleep". The tests rely on POSIX signals and on /proc, and they keep an ended process apart from
 * a reaped one, because a process id stays taken until the reap.
 */
#include "core/platform/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using velmora::ChildProcess;

// The build has to define TEST_CHILD_PATH as the path of the helper program.
const std::filesystem::path child_program = TEST_CHILD_PATH;

// Returns null after recording a failure. A fatal ASSERT cannot be used in a function that returns
// a value, so each caller checks the pointer again before using it.
std::unique_ptr<ChildProcess> start_child (const std::vector<std::string>& arguments, std::string_view request = {})
{
    std::string error;
    auto child = ChildProcess::start (child_program, arguments, request, error);
    EXPECT_NE (child, nullptr) << error;
    return child;
}

// Reads to the end in 4096-byte pieces and splits into lines as the song loader does:
// at line feeds, dropping a carriage return at a line's end.
std::vector<std::string> read_lines (ChildProcess& child)
{
    std::string all;
    char buffer[4096];
    for (;;)
    {
        const auto n = child.read (buffer, sizeof buffer);
        // Both 0 and a negative count end the loop; the expectation inside tells a normal end from
        // a failed read.
        if (n <= 0)
        {
            EXPECT_EQ (n, 0) << "the output should end, not fail";
            break;
        }
        all.append (buffer, static_cast<std::size_t> (n));
    }
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // Splits after everything is read, so a line cut by a buffer edge comes out whole. For
    // "a\r\nb\n", begin goes from 0 to 3 to 5 and the lines are "a" and "b".
    for (std::size_t end; (end = all.find ('\n', begin)) != std::string::npos; begin = end + 1)
    {
        std::string line = all.substr (begin, end - begin);
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back (line);
    }
    // Text after the last line feed is not in the result, so it has to be reported here.
    EXPECT_EQ (begin, all.size()) << "output should end with a line feed";
    return lines;
}

bool process_is_gone (std::uint32_t pid)
{
    // Signal 0 delivers nothing and just tests whether the id exists. A zombie still counts as
    // existing, so ESRCH proves that the child was reaped as well as ended.
    return ::kill (static_cast<pid_t> (pid), 0) != 0 && errno == ESRCH;
}

TEST (ChildProcessRun, HandsOverTheRequestLineAndReadsTheLinesBack)
{
    auto child = start_child ({ "echo" }, "{\"op\":\"run\"}\n");
    ASSERT_NE (child, nullptr);
    EXPECT_GT (child->pid(), 0u);

    const std::vector<std::string> expected = { "request: {\"op\":\"run\"}", "second line", "last line" };
    EXPECT_EQ (read_lines (*child), expected);

    char byte;
    EXPECT_EQ (child->read (&byte, 1), 0) << "read keeps giving 0 once the output has ended";
    // -1 waits without a time limit; 7 is the helper's exit code for "echo".
    EXPECT_EQ (child->wait (-1), std::optional<std::uint32_t> (7));
    EXPECT_EQ (child->wait (0), std::optional<std::uint32_t> (7)) << "the exit code stays known";
}

TEST (ChildProcessRun, AChildThatWritesNothingGivesZeroAtOnce)
{
    auto child = start_child ({ "silent" });
    ASSERT_NE (child, nullptr);
    char buffer[16];
    EXPECT_EQ (child->read (buffer, sizeof buffer), 0);
    EXPECT_EQ (child->wait (-1), std::optional<std::uint32_t> (0));
}

TEST (ChildProcessRun, ArgumentsArriveExactlyAsGiven)
{
    // Covers an empty argument, blanks, a backslash before a quote and a trailing backslash, which
    // a shell or a joined command line could change. The helper prints each argument in brackets
    // so that the empty one shows.
    auto child = start_child ({ "arguments", "run", "", "a folder/with blanks", "a\\\"b", "tail\\" });
    ASSERT_NE (child, nullptr);
    const std::vector<std::string> expected = { "[run]", "[]", "[a folder/with blanks]", "[a\\\"b]", "[tail\\]" };
    EXPECT_EQ (read_lines (*child), expected);
}

TEST (ChildProcessRun, InheritsOnlyItsPipesAndTheNullDeviceAsStandardError)
{
    // A descriptor opened without close-on-exec elsewhere in the program must not leak.
    const int stray = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (stray, 0);

    // The stray descriptor must be open during the start, as that is when a child would inherit
    // it.
    auto child = start_child ({ "descriptors" });
    ::close (stray);
    ASSERT_NE (child, nullptr);
    const auto lines = read_lines (*child);

    ASSERT_EQ (lines.size(), 3u) << ::testing::PrintToString (lines);
    // Compares just the beginning, because a pipe's name goes on with a number that differs from
    // run to run.
    EXPECT_EQ (lines[0].rfind ("0 pipe:", 0), 0u) << lines[0];
    EXPECT_EQ (lines[1].rfind ("1 pipe:", 0), 0u) << lines[1];
    EXPECT_EQ (lines[2], "2 /dev/null");
}

TEST (ChildProcessRun, StandardErrorGoesNowhere)
{
    auto child = start_child ({ "stderr" });
    ASSERT_NE (child, nullptr);
    // "done" as the sole line shows that standard error is not mixed into the output.
    EXPECT_EQ (read_lines (*child), std::vector<std::string> { "done" });
    EXPECT_EQ (child->wait (-1), std::optional<std::uint32_t> (0));
}

TEST (ChildProcessWait, GivesNothingWhileTheChildRuns)
{
    auto child = start_child ({ "sleep" });
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->wait (0), std::nullopt);
    // The child is still asleep here; leaving the test destroys it, which ends it.
    EXPECT_EQ (child->wait (50), std::nullopt);
}

TEST (ChildProcessWait, AChildEndedByAnotherSignalGivesTheShellsCode)
{
    auto child = start_child ({ "signal" });
    ASSERT_NE (child, nullptr);
    // SIGTERM is 15, so the code is 143. An end through terminate gives terminated_exit_code
    // instead.
    EXPECT_EQ (child->wait (-1), std::optional<std::uint32_t> (128 + SIGTERM));
}

TEST (ChildProcessWait, WaitingUntilEndedLeavesTheProcessIdTakenUntilTheReap)
{
    auto child = start_child ({ "sleep" });
    ASSERT_NE (child, nullptr);
    const auto proc = std::filesystem::path ("/proc") / std::to_string (child->pid());
    EXPECT_TRUE (child->terminate());
    // Waits for the end without collecting the exit code, so the process remains as a zombie and
    // its /proc entry stays. The wait call below reaps it, and that must come after the first
    // existence check.
    EXPECT_TRUE (child->wait_until_ended());
    EXPECT_TRUE (std::filesystem::exists (proc)) << "ended but not reaped";
    EXPECT_EQ (child->wait (0), std::optional<std::uint32_t> (ChildProcess::terminated_exit_code));
    EXPECT_FALSE (std::filesystem::exists (proc));
}

TEST (ChildProcessEnd, TerminateEndsASleepingChildWithExitCodeOne)
{
    auto child = start_child ({ "sleep" });
    ASSERT_NE (child, nullptr);
    EXPECT_TRUE (child->terminate());
    EXPECT_EQ (child->wait (-1), std::optional<std::uint32_t> (ChildProcess::terminated_exit_code));
    EXPECT_EQ (ChildProcess::terminated_exit_code, 1u);
    EXPECT_FALSE (child->terminate()) << "an ended and collected child cannot be ended again";
}

TEST (ChildProcessEnd, TerminateFromAnotherThreadEndsABlockedRead)
{
    auto child = start_child ({ "sleep" });
    ASSERT_NE (child, nullptr);
    // Neither an end of output nor a byte count, so it shows if the thread never stored a result.
    std::ptrdiff_t result = -2;
    std::thread reader ([&] {
        char buffer[64];
        result = child->read (buffer, sizeof buffer);
    });
    // The read may or may not have begun blocking; either way it must end with 0.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_TRUE (child->terminate());
    // Joining before the comparison makes the thread's write to result visible here. If terminate
    // did not end the read, the test would hang at this point.
    reader.join();
    EXPECT_EQ (result, 0);
    EXPECT_EQ (child->wait (-1), std::optional<std::uint32_t> (1));
}

TEST (ChildProcessEnd, DestroyingARunningChildEndsAndCollectsIt)
{
    auto child = start_child ({ "sleep" });
    ASSERT_NE (child, nullptr);
    // Copied first, because the object is gone after the reset.
    const auto pid = child->pid();
    child.reset();
    EXPECT_TRUE (process_is_gone (pid)) << "the child should be ended and reaped, not left a zombie";
}

TEST (ChildProcessEnd, DestroyingAnEndedChildCollectsIt)
{
    auto child = start_child ({ "silent" });
    ASSERT_NE (child, nullptr);
    const auto pid = child->pid();
    char byte;
    // Reading to the end makes sure that the child has closed its output before the object is
    // destroyed.
    EXPECT_EQ (child->read (&byte, 1), 0);
    child.reset();
    EXPECT_TRUE (process_is_gone (pid));
}

struct StartFailure
{
    const char* name;
    std::filesystem::path program;
    std::string expected;
};

TEST (ChildProcessStart, FailuresAreReportedAsSentencesWithTheErrorText)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::path (::testing::TempDir()) / ("child-start-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    const auto plain_file = folder / "not-a-program";
    {
        // Mode 0644 has no execute bit, so the file exists but starting it is refused.
        const int fd = ::open (plain_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
    const auto missing = folder / "missing" / "vm-worker";

    // Error 2 is ENOENT and 13 is EACCES; a folder gives 13 too, since it cannot be executed.
    const StartFailure cases[] = {
        { "missing program", missing,
          "The program " + missing.string() + " could not be started: it is not there (error 2)" },
        { "not executable", plain_file,
          "The program " + plain_file.string() + " could not be started: permission denied (error 13)" },
        { "a folder", folder,
          "The program " + folder.string() + " could not be started: permission denied (error 13)" },
    };
    for (const auto& c : cases)
    {
        std::string error;
        const auto child = ChildProcess::start (c.program, { "run" }, "{}\n", error);
        EXPECT_EQ (child, nullptr) << c.name;
        EXPECT_EQ (error, c.expected) << c.name;
    }
    std::filesystem::remove_all (folder);
}

TEST (ChildProcessStart, ARequestTheChildNeverTakesFailsWithoutEndingThisProcess)
{
    // The child ends without reading; the write then meets a broken pipe, which must come
    // back as an error instead of a SIGPIPE that ends the test program.
    const std::string request (1 << 20, 'x');
    std::string error;
    const auto child = ChildProcess::start (child_program, { "silent" }, request, error);
    EXPECT_EQ (child, nullptr);
    // Error 32 is EPIPE.
    EXPECT_EQ (error, "The request could not be handed to the program: the other end was closed (error 32)");
}

} // namespace
