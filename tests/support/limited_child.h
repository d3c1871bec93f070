#pragma once

// Test support: a piece of work run in a child process whose memory is limited, to see what it
// gives and how far its memory grows without risking the test process or the machine.

#include "tests/support/address_sanitizer.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test
{

struct LimitedOutcome
{
    std::string text;           ///< what the work gave
    double grown_bytes = 0.0;   ///< how far the child's resident memory rose at its peak
    double read_bytes = 0.0;    ///< the bytes the work read from files
    bool ended = false;         ///< the child ended normally
};

namespace limited_child_detail
{
    inline std::uint64_t status_bytes (const char* key)
    {
        std::ifstream in ("/proc/self/status");
        std::string line;
        const std::string prefix = std::string (key) + ":";
        while (std::getline (in, line))
            if (line.rfind (prefix, 0) == 0)
                return std::stoull (line.substr (prefix.size())) * 1024;
        return 0;
    }
    /** The bytes this process has read so far (rchar of /proc/self/io). */
    inline std::uint64_t bytes_read()
    {
        std::ifstream in ("/proc/self/io");
        std::string line;
        while (std::getline (in, line))
            if (line.rfind ("rchar:", 0) == 0)
                return std::stoull (line.substr (6));
        return 0;
    }
} // namespace limited_child_detail

/** Whether a limit of a few megabytes on a child's address space ends in std::bad_alloc. Under
    AddressSanitizer, whose allocator maps its own memory, such a limit fails the allocator's
    own checks instead, and the child stops there. */
[[nodiscard]] constexpr bool tight_limits_throw() noexcept
{
    return VELMORA_TEST_ADDRESS_SANITIZER == 0;
}

/** Runs `work` in a forked child whose address space may grow by `room` bytes at most beyond
    what it takes when it starts (less where the hard limit is lower; the hard limit is kept). The child's peak resident memory (VmHWM, reset at the start) is
    compared with its resident memory at the start. */
inline LimitedOutcome run_limited (std::uint64_t room, const std::function<std::string()>& work)
{
    using limited_child_detail::bytes_read;
    using limited_child_detail::status_bytes;
    int ends[2];
    if (::pipe (ends) != 0)
        throw std::runtime_error ("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error ("fork failed");
    if (pid == 0)
    {
        ::close (ends[0]);
        // Only the soft limit is lowered: a user without the right to raise the hard limit may
        // still lower the soft one beneath it, and one already lower holds as it is.
        rlimit limit {};
        std::string refused;
        if (::getrlimit (RLIMIT_AS, &limit) != 0)
            refused = "getrlimit failed";
        const rlim_t wanted = status_bytes ("VmSize") + room;
        if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max)
            limit.rlim_cur = wanted;
        else
            limit.rlim_cur = limit.rlim_max;
        if (refused.empty() && ::setrlimit (RLIMIT_AS, &limit) != 0)
            refused = "setrlimit refused the limit";
        if (! refused.empty())
        {
            const std::string report = "0 0\nthe child's memory could not be limited: " + refused;
            (void) ::write (ends[1], report.data(), report.size());
            ::_exit (0);
        }
        std::ofstream ("/proc/self/clear_refs") << "5";
        const auto start = status_bytes ("VmRSS");
        const auto read_at_start = bytes_read();
        std::string text;
        try
        {
            text = work();
        }
        catch (const std::exception& e)
        {
            text = std::string ("threw: ") + e.what();
        }
        const auto peak = status_bytes ("VmHWM");
        const auto read = bytes_read() - read_at_start;
        const std::string report = std::to_string (peak > start ? peak - start : 0) + " " + std::to_string (read) + "\n" + text;
        (void) ::write (ends[1], report.data(), report.size());
        ::_exit (0);
    }
    ::close (ends[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read (ends[0], buffer, sizeof buffer)) > 0;)
        report.append (buffer, static_cast<std::size_t> (n));
    ::close (ends[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);

    LimitedOutcome outcome;
    outcome.ended = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    const auto newline = report.find ('\n');
    if (newline != std::string::npos)
    {
        const auto space = report.find (' ');
        outcome.grown_bytes = std::stod (report.substr (0, space));
        outcome.read_bytes = std::stod (report.substr (space + 1, newline - space - 1));
        outcome.text = report.substr (newline + 1);
    }
    return outcome;
}

} // namespace velmora::test
