#pragma once

// Test support: the bytes read from files so far, by the calling thread or by the whole
// process (rchar of /proc), to judge how much of a song a stopped job went on reading.

#include <cstdint>
#include <fstream>
#include <string>

namespace velmora::test
{

/** rchar of the given /proc io file; 0 when it cannot be read. */
inline std::uint64_t rchar_of (const char* io_file)
{
    std::ifstream in (io_file);
    std::string line;
    while (std::getline (in, line))
        if (line.rfind ("rchar:", 0) == 0)
            return std::stoull (line.substr (6));
    return 0;
}

/** The bytes this thread has read so far. */
inline std::uint64_t thread_bytes_read()
{
    return rchar_of ("/proc/thread-self/io");
}

/** The bytes every thread of this process has read so far. */
inline std::uint64_t process_bytes_read()
{
    return rchar_of ("/proc/self/io");
}

} // namespace velmora::test
