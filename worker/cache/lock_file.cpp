#include "worker/cache/lock_file.h"

#include "core/platform/error_codes.h"
#include "worker/cache/cache_errors.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm_worker
{
namespace
{

// A taker that locks a file just as its holder releases and removes it ends up holding a file
// that no longer has a name; it then starts over, at most this many times in all.
constexpr int lock_attempts = 3;

[[noreturn]] void refuse (const std::filesystem::path& path, const std::string& reason)
{
    throw std::runtime_error ("The lock file " + shown_path (path) + " could not be made: " + reason);
}

[[noreturn]] void refuse_with_errno (const std::filesystem::path& path, int error)
{
    refuse (path, velmora::windows_error_text (std::error_code (error, std::system_category())) + ".");
}

/** Why an open that was refused for lack of rights can never succeed, told apart by what is at
    the path now. */
[[noreturn]] void refuse_access (const std::filesystem::path& path, int error)
{
    struct stat status {};
    if (::stat (path.c_str(), &status) == 0)
    {
        if (S_ISDIR (status.st_mode))
            refuse (path, "a folder of that name is in its place.");
        refuse_with_errno (path, error);     // a file that someone else owns, or a read-only disk
    }
    refuse (path, "its folder cannot be written.");
}

bool same_file (const struct stat& a, const struct stat& b) noexcept
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/** Whether the descriptor's file is still the one the path names. */
bool still_named (int fd, const std::filesystem::path& path, int& error) noexcept
{
    struct stat held {};
    struct stat named {};
    error = 0;
    if (::fstat (fd, &held) != 0)
    {
        error = errno;
        return false;
    }
    if (::stat (path.c_str(), &named) != 0)
    {
        if (errno != ENOENT)
            error = errno;
        return false;
    }
    return same_file (held, named);
}

void close_quietly (int fd) noexcept
{
    const int saved = errno;
    ::close (fd);
    errno = saved;
}

} // namespace

HeldLock::HeldLock (HeldLock&& other) noexcept
    : path_ (std::move (other.path_)), fd_ (std::exchange (other.fd_, -1))
{
}

HeldLock& HeldLock::operator= (HeldLock&& other) noexcept
{
    if (this != &other)
    {
        release();
        path_ = std::move (other.path_);
        fd_ = std::exchange (other.fd_, -1);
    }
    return *this;
}

HeldLock::~HeldLock()
{
    release();
}

void HeldLock::release() noexcept
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so that no one can lock this file in between; a taker that
    // opened it before still finds it nameless and starts over with a new one.
    int error = 0;
    if (still_named (fd_, path_, error))
        ::unlink (path_.c_str());
    ::close (fd_);
    fd_ = -1;
}

std::optional<HeldLock> try_lock_file (const std::filesystem::path& path)
{
    for (int attempt = 0; attempt < lock_attempts; ++attempt)
    {
        int fd = -1;
        do
            fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);

        if (fd < 0)
        {
            const int error = errno;
            if (error == EISDIR)
                refuse (path, "a folder of that name is in its place.");
            if (error == EACCES || error == EPERM || error == EROFS)
                refuse_access (path, error);
            refuse_with_errno (path, error);
        }

        int locked = -1;
        do
            locked = ::flock (fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);

        if (locked != 0)
        {
            const int error = errno;
            close_quietly (fd);
            if (error == EWOULDBLOCK)
                return std::nullopt;
            refuse_with_errno (path, error);
        }

        int error = 0;
        if (still_named (fd, path, error))
            return HeldLock (path, fd);
        close_quietly (fd);
        if (error != 0)
            refuse_with_errno (path, error);
    }
    // The file keeps being taken and released under our hands: someone holds it, in effect.
    return std::nullopt;
}

} // namespace vm_worker
