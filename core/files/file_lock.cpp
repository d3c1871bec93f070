#include "core/files/files.h"

#include "core/files/file_support.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{

FileLock::FileLock (const std::filesystem::path& path, std::chrono::milliseconds patience, std::stop_token stop)
{
    using namespace file_support;
    // Not following a link, and not waiting on a pipe someone put there.
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    fd_ = ::open (path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd_ < 0)
    {
        const int error = errno;
        // Another user's lock file (0644) cannot be opened for writing, and need not be:
        // flock takes the same lock through a descriptor open for reading.
        if (error == EACCES || error == EPERM || error == EROFS)
            fd_ = ::open (path.c_str(), O_RDONLY | flags);
        if (fd_ < 0)
        {
            const int again = errno;
            struct stat there {};
            if (::lstat (path.c_str(), &there) == 0)
                throw FileError (shown (path) + " is there but cannot be opened to hold a lock (" + failure_reason (again) + ").");
            throw FileError (not_made_message (path, error));
        }
    }
    UniqueFd guard (fd_); // closes it when this constructor throws
    struct stat info {};
    if (::fstat (fd_, &info) != 0 || ! S_ISREG (info.st_mode))
        throw FileError (shown (path) + " is there but is no file that can hold a lock.");

    // flock, not fcntl: its lock belongs to the open file, so two objects of one process
    // exclude each other as two processes do, and it ends with the descriptor.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;)
    {
        if (::flock (fd_, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            break; // ENOLCK, EOPNOTSUPP, ...: no locks here to wait for
        if (stop.stop_requested())
            throw LockHeldError (shown (path) + " is held by another program, and Velmora stopped waiting for it to let go.");
        if (std::chrono::steady_clock::now() >= deadline)
            throw LockHeldError (shown (path) + " is held by another program, which did not let go of it in time.");
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    (void) guard.release();
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close (fd_);
}

} // namespace velmora
