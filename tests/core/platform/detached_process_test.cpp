// A program started detached: not a child of ours, its arguments as given, no descriptor of
// ours, and a sentence when it cannot start.

#include "core/platform/detached_process.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// The program writes its file through a .tmp and a rename, so a file that is there is whole.
std::string wait_for_file (const std::filesystem::path& path)
{
    for (int i = 0; i < 600 && ! std::filesystem::exists (path); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST (DetachedProcess, TheProgramIsNoChildOfOursAndGetsItsArgumentsAndNoDescriptorOfOurs)
{
    const velmora::test::TempFolder folder;
    const auto out = folder.path() / "report";
    // A descriptor opened without close-on-exec, as a host or a library might leave one.
    const int leaked = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (leaked, 0);
    const std::string odd = "a \"quote\", a $(word) and a 'tick'";
    std::string error;
    const bool started = velmora::start_detached (
        "/bin/sh",
        { "-c", "exec > \"$1.tmp\"; echo \"$PPID\"; printf '%s\\n' \"$3\"; \"$2\" descriptors; mv \"$1.tmp\" \"$1\"",
          "sh", out.string(), TEST_CHILD_PATH, odd },
        error);
    ::close (leaked);
    ASSERT_TRUE (started) << error;
    EXPECT_TRUE (error.empty());

    std::istringstream report (wait_for_file (out));
    std::vector<std::string> lines;
    for (std::string line; std::getline (report, line);)
        lines.push_back (line);
    const std::vector<std::string> descriptors { "0 /dev/null", "1 " + out.string() + ".tmp", "2 /dev/null" };
    ASSERT_EQ (lines.size(), 2 + descriptors.size()) << report.str();
    EXPECT_NE (lines[0], std::to_string (::getpid())) << "its parent is not this process";
    EXPECT_EQ (lines[1], odd);
    EXPECT_EQ (std::vector<std::string> (lines.begin() + 2, lines.end()), descriptors);
}

TEST (DetachedProcess, AProgramThatCannotStartGivesItsSentence)
{
    const velmora::test::TempFolder folder;
    const auto missing = folder.path() / "no-such-program";
    const auto plain = folder.path() / "plain.txt";
    std::ofstream (plain) << "not a program";
    struct Case { const char* name; std::filesystem::path program; std::string sentence; };
    const Case cases[] = {
        { "missing", missing, "The program " + missing.string() + " could not be started: it is not there (error 2)" },
        { "not executable", plain, "The program " + plain.string() + " could not be started: permission denied (error 13)" },
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE (velmora::start_detached (c.program, {}, error)) << c.name;
        EXPECT_EQ (error, c.sentence) << c.name;
    }
}

} // namespace
