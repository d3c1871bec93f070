/*
 * Checks the text of events, how they reach standard output, and how the process ends. Text tests
 * compare whole lines, and output tests redirect the descriptor itself and read back what arrived.
 * Tests that could kill or end the process run their body in a forked child through
 * status_of_child, where distinct exit codes tell which point was reached.
 */
#include "worker/protocol/events.h"
#include "worker/protocol/exit_now.h"

#include "stdio_redirect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Json = nlohmann::ordered_json;
using protocol_test::RedirectedFd;

TEST (EventText, ExactLines)
{
    Json ordered = Json::object();
    ordered["z"] = 1;
    // Covers the number forms: 1.0 keeps its decimal, 100 stays an integer, and -2.5e-7 is printed
    // with a two-digit exponent.
    ordered["a"] = Json::array ({ 0.1, 1.0, -2.5e-7, 100 });
    ordered["m"] = Json::object ({ { "k", nullptr } });

    // Some literals below are split before a b, because a hex escape takes in any hex digits that
    // follow: \xffb would be read as one escape. The byte ff is invalid UTF-8 and becomes U+FFFD,
    // the bytes ef bf bd.
    struct Row { const char* name; Json event; std::string line; };
    const std::vector<Row> rows {
        { "error event", vm_worker::error_event ("E_IO", "The cache cannot be used."),
          "{\"ev\":\"error\",\"code\":\"E_IO\",\"msg\":\"The cache cannot be used.\"}\n" },
        { "non-ASCII kept as UTF-8", vm_worker::error_event ("E_DECODE", "caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb5"),
          "{\"ev\":\"error\",\"code\":\"E_DECODE\",\"msg\":\"caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb5\"}\n" },
        { "invalid UTF-8 replaced", vm_worker::error_event ("E_IO", "a\xff" "b"),
          "{\"ev\":\"error\",\"code\":\"E_IO\",\"msg\":\"a\xef\xbf\xbd" "b\"}\n" },
        { "quotes and controls escaped", vm_worker::error_event ("E_IO", "\"x\"\n\t\\"),
          "{\"ev\":\"error\",\"code\":\"E_IO\",\"msg\":\"\\\"x\\\"\\n\\t\\\\\"}\n" },
        { "insertion order, compact numbers", ordered,
          "{\"z\":1,\"a\":[0.1,1.0,-2.5e-07,100],\"m\":{\"k\":null}}\n" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (vm_worker::event_line (row.event), row.line) << row.name;
}

TEST (EventText, FallbackLine)
{
    EXPECT_EQ (vm_worker::unwritable_event_line, "{\"ev\":\"error\",\"code\":\"E_IO\",\"msg\":\"An event could not be written.\"}\n");
}

TEST (EventWriter, ProgressAndErrorEventsGoToStandardOutput)
{
    const RedirectedFd output (STDOUT_FILENO, "");
    vm_worker::emit_progress ("infer", 42);
    vm_worker::write_event (vm_worker::error_event ("E_MODEL", "No model."));
    vm_worker::emit_progress ("wait", 0);
    EXPECT_EQ (output.content(),
               "{\"ev\":\"progress\",\"stage\":\"infer\",\"pct\":42}\n"
               "{\"ev\":\"error\",\"code\":\"E_MODEL\",\"msg\":\"No model.\"}\n"
               "{\"ev\":\"progress\",\"stage\":\"wait\",\"pct\":0}\n");
}

TEST (EventWriter, LinesFromManyThreadsNeverInterleave)
{
    constexpr int thread_count = 8;
    constexpr int events_each = 250;
    std::string written;
    {
        // The threads are joined before the content is read, so their output is complete. It is
        // copied to written, which outlives the redirect, and checked after this scope.
        const RedirectedFd output (STDOUT_FILENO, "");
        std::vector<std::thread> threads;
        for (int t = 0; t < thread_count; ++t)
            threads.emplace_back ([t] {
                // The 200 extra characters make each line long, giving a write done in pieces more
                // chance to be caught. The number after the dash names the thread.
                const std::string stage = "stage-" + std::to_string (t) + std::string (200, 'x');
                for (int i = 0; i < events_each; ++i)
                    vm_worker::emit_progress (stage, i);
            });
        for (auto& thread : threads)
            thread.join();
        written = output.content();
    }

    std::istringstream lines (written);
    std::vector<int> next (thread_count, 0);
    int count = 0;
    for (std::string line; std::getline (lines, line); ++count)
    {
        // Mixed lines would usually fail to parse here, which throws and fails the test.
        const Json event = Json::parse (line);
        const std::string stage = event.at ("stage").get<std::string>();
        // The prefix stage- has six characters, and stoi stops at the first x, so stage-3xxx gives
        // 3.
        const int t = std::stoi (stage.substr (6));
        ASSERT_EQ (stage, "stage-" + std::to_string (t) + std::string (200, 'x'));
        // One thread's events keep their order.
        EXPECT_EQ (event.at ("pct").get<int>(), next[static_cast<std::size_t> (t)]++);
    }
    // 8 threads with 250 events each must give 2000 lines, which catches lost ones.
    EXPECT_EQ (count, thread_count * events_each);
}

/** Runs `body` in a child process and gives its exit status as waitpid reports it. */
template <typename Body>
int status_of_child (Body body)
{
    // Fork copies unwritten stdio buffers into the child. Flushing first keeps the same text from
    // being written by both processes.
    std::fflush (stdout);
    std::fflush (stderr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The body is expected to end the child itself, so status 99 means that it returned. _exit
        // keeps the child from going on into the test runner.
        body();
        ::_exit (99);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    return status;
}

TEST (EventWriter, AReaderThatWentAwayDoesNotEndTheProgram)
{
    const int status = status_of_child ([] {
        // With the read end closed, writing to the pipe raises SIGPIPE, which by default kills the
        // process. Status 7 shows that both events were attempted and the child went on; 98 means
        // that the pipe could not be made.
        int ends[2];
        if (::pipe (ends) != 0)
            ::_exit (98);
        ::close (ends[0]);
        ::dup2 (ends[1], STDOUT_FILENO);
        vm_worker::emit_progress ("decode", 0);
        vm_worker::emit_progress ("decode", 0);
        ::_exit (7);
    });
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 7);
}

TEST (ExitNow, FlushesBothStreamsAndSkipsExitHandlers)
{
    int ends[2];
    ASSERT_EQ (::pipe (ends), 0);
    const int status = status_of_child ([&ends] {
        ::close (ends[0]);
        ::dup2 (ends[1], STDOUT_FILENO);
        ::dup2 (ends[1], STDERR_FILENO);
        // stderr is normally unbuffered, so without this its text would arrive even if exit_now
        // flushed nothing.
        std::setvbuf (stderr, nullptr, _IOFBF, 1024);
        // A normal exit would run this handler and add its text to the pipe.
        std::atexit ([] { std::fputs ("exit handler ran", stdout); });
        std::fputs ("out;", stdout);
        std::fputs ("err;", stderr);
        vm_worker::exit_now (5);
    });
    ::close (ends[1]);
    // The parent must have closed its own write end by now, or read would wait forever instead of
    // reporting the end. Reading after the child has ended works because the few bytes fit in the
    // pipe's buffer.
    std::string seen;
    char buffer[256];
    for (ssize_t got; (got = ::read (ends[0], buffer, sizeof buffer)) > 0;)
        seen.append (buffer, static_cast<std::size_t> (got));
    ::close (ends[0]);

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 5);
    // Both texts were still buffered, so this order also shows that stdout is flushed before
    // stderr.
    EXPECT_EQ (seen, "out;err;");
}

TEST (SecondsSince, CountsTheSteadyClockInSeconds)
{
    // Moving the start into the past avoids a sleep. The lower limit is exact, and the hour of
    // slack allows for a slow machine.
    const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds (1500);
    const double seconds = vm_worker::seconds_since (start);
    EXPECT_GE (seconds, 1.5);
    EXPECT_LT (seconds, 1.5 + 3600.0);
}

} // namespace
