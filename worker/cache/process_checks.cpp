#include "worker/cache/process_checks.h"

#include <cerrno>
#include <limits>
#include <string>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace vm_worker
{

bool process_alive (std::uint32_t pid) noexcept
{
    // kill takes 0 and negative ids as process groups, which would answer for the wrong thing.
    if (pid == 0 || pid > static_cast<std::uint32_t> (std::numeric_limits<pid_t>::max()))
        return false;
    if (::kill (static_cast<pid_t> (pid), 0) == 0)
        return true;
    return errno == EPERM;
}

std::uint32_t current_process_id() noexcept
{
    return static_cast<std::uint32_t> (::getpid());
}

std::filesystem::path program_folder()
{
    std::string buffer (1024, '\0');
    for (;;)
    {
        const ssize_t length = ::readlink ("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // A full buffer may mean a cut-short name: ask again with twice the room.
        if (static_cast<std::size_t> (length) < buffer.size())
        {
            buffer.resize (static_cast<std::size_t> (length));
            break;
        }
        buffer.resize (buffer.size() * 2);
    }
    return std::filesystem::path (buffer).parent_path();
}

} // namespace vm_worker
