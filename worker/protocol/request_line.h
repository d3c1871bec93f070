#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vm_worker
{

/** The longest request line, line feed excluded, is one byte below this (1 MiB). */
inline constexpr std::size_t request_line_limit = 1'048'576;

/** Reads up to `count` bytes from standard input's file descriptor into `buffer`, retrying a read
    interrupted by a signal. Returns the count read, 0 at the end of input, negative on error. */
[[nodiscard]] std::ptrdiff_t read_stdin (void* buffer, std::size_t count) noexcept;

/** The request line from standard input without its line feed (a carriage return before it
    stays). Reads one byte at a time so that nothing after the line feed is taken from the
    stream. At the end of input or on a read error gives the bytes read so far, or nothing when
    there are none; gives nothing as soon as the line reaches request_line_limit bytes. */
[[nodiscard]] std::optional<std::string> read_request_line();

} // namespace vm_worker
