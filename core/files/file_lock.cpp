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

FileLock::FileLock (const std::filesystem::path& path, std::chrono::milliseconds patience)
{
    using namespace file_support;
    // Not following a link, and not waiting on a pipe someone put there.
    fd_ = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd_ < 0)
        throw FileError (not_made_message (path, errno));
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
        if (std::chrono::steady_clock::now() >= deadline)
            throw FileError (shown (path) + " is held by another program, which did not let go of it in time.");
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
