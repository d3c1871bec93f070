/*
 * Tests how standard input is read for a request: the text returned and the exact number of bytes
 * taken. The table cases and the end-of-input test put a temporary file in place of descriptor 0.
 * Both descriptors share one file offset, so a reader that buffered ahead past the line feed would
 * show in the offset.
 */
#include "worker/protocol/request_line.h"

#include "stdio_redirect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using protocol_test::RedirectedFd;
using vm_worker::request_line_limit;

struct LineCase
{
    const char* name;
    std::string input;
    std::optional<std::string> line;
    off_t consumed;                 // bytes taken from standard input
};

TEST (RequestLine, ReadsUpToTheLineFeedAndNoFurther)
{
    // The limit includes the line feed: limit - 1 characters and a line feed just fit, while limit
    // characters use it up before any line feed is seen and give no line.
    const std::string longest (request_line_limit - 1, 'x');
    const std::string too_long (request_line_limit, 'x');
    const auto limit = static_cast<off_t> (request_line_limit);

    const std::vector<LineCase> rows {
        { "no byte at all", "", std::nullopt, 0 },
        { "just a line feed", "\n", std::string(), 1 },
        { "a line and more", "{}\nrest of input", std::string ("{}"), 3 },
        { "a carriage return stays", "{}\r\nrest", std::string ("{}\r"), 4 },
        { "no line feed before the end", "{\"a\":1}", std::string ("{\"a\":1}"), 7 },
        { "the longest line", longest + "\nrest", longest, limit },
        { "one byte longer", too_long + "\nrest", std::nullopt, limit },
        { "the longest text without a line feed", longest, longest, limit - 1 },
        { "1 MiB without a line feed", too_long + "more", std::nullopt, limit },
    };

    for (const auto& row : rows)
    {
        const RedirectedFd input (STDIN_FILENO, row.input);
        EXPECT_EQ (vm_worker::read_request_line(), row.line) << row.name;
        EXPECT_EQ (input.offset(), row.consumed) << row.name;
    }
}

TEST (RequestLine, ReadStdinGivesZeroAtTheEnd)
{
    const RedirectedFd input (STDIN_FILENO, "abc");
    char buffer[8] {};
    EXPECT_EQ (vm_worker::read_stdin (buffer, sizeof buffer), 3);
    EXPECT_EQ (std::string (buffer, 3), "abc");
    EXPECT_EQ (vm_worker::read_stdin (buffer, sizeof buffer), 0);
}

TEST (RequestLine, ReadStdinIsNegativeOnAnError)
{
    std::fflush (stdout);
    // The duplicate keeps the original input open while descriptor 0 is closed to make the read
    // fail; without it, later tests could not get their standard input back.
    const int saved = ::dup (STDIN_FILENO);
    ::close (STDIN_FILENO);
    char buffer[4];
    EXPECT_LT (vm_worker::read_stdin (buffer, sizeof buffer), 0);
    ::dup2 (saved, STDIN_FILENO);
    ::close (saved);
}

} // namespace
