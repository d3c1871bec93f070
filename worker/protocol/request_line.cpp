/*
 * Takes one line off standard input through unbuffered single-byte reads, so later bytes stay in
 * the descriptor.
 */
#include "worker/protocol/request_line.h"

#include <cerrno>

#include <unistd.h>

namespace vm_worker
{

std::ptrdiff_t read_stdin (void* buffer, std::size_t count) noexcept
{
    for (;;)
    {
        const ssize_t got = ::read (STDIN_FILENO, buffer, count);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::optional<std::string> read_request_line()
{
    std::string line;
    for (;;)
    {
        char byte = 0;
        if (read_stdin (&byte, 1) <= 0)
        {
            if (line.empty())
                return std::nullopt;
            return line;
        }
        // A bare line feed gives an empty string, not nothing.
        if (byte == '\n')
            return line;
        line.push_back (byte);
        // 1,048,575 bytes still pass; the next byte, unless a line feed, gives nothing.
        if (line.size() >= request_line_limit)
            return std::nullopt;
    }
}

} // namespace vm_worker
