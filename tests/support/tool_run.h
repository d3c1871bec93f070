#pragma once

// Test support: running one of our own command-line tools and reading what it printed.

#include "core/platform/child_process.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test
{

struct ToolRun
{
    std::optional<std::uint32_t> exit_code; ///< none when it did not end in time
    std::string out;                        ///< what it wrote to the pipe it was given
};

/** Runs the program with the arguments and waits up to `timeout_ms` for it to end. */
inline ToolRun run_tool (const std::string& program, const std::vector<std::string>& arguments, int timeout_ms)
{
    std::string error;
    auto child = ChildProcess::start (program, arguments, "", error);
    if (! child)
        throw std::runtime_error (error);
    ToolRun result;
    char buffer[4096];
    for (std::ptrdiff_t n; (n = child->read (buffer, sizeof buffer)) > 0;)
        result.out.append (buffer, static_cast<std::size_t> (n));
    result.exit_code = child->wait (timeout_ms);
    return result;
}

} // namespace velmora::test
