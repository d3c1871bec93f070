#pragma once

// Test support: running a Debian tool on a written file and reading what it printed.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace velmora::test
{

struct CommandOutput
{
    int status = -1;    ///< the exit status; -1 when it could not run or did not exit
    std::string output; ///< everything it wrote to standard output
};

/** Runs a shell command and collects its standard output (standard error is left alone). */
inline CommandOutput run_command (const std::string& command)
{
    CommandOutput result;
    FILE* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer {};
    while (const std::size_t got = std::fread (buffer.data(), 1, buffer.size(), pipe))
        result.output.append (buffer.data(), got);
    const int status = ::pclose (pipe);
    result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

/** Whether the shell finds the program. */
inline bool program_present (const std::string& program)
{
    return run_command ("command -v '" + program + "' >/dev/null 2>&1").status == 0;
}

/** A path in single quotes for the shell. */
inline std::string shell_quoted (const std::filesystem::path& path)
{
    std::string out = "'";
    for (const char c : path.string())
        out += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return out + "'";
}

} // namespace velmora::test
