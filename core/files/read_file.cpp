#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{

namespace
{

using namespace file_support;

/** "<P> is a named pipe, not a file." and the like, for what stat found at the path. */
std::string not_a_file (const std::filesystem::path& path, mode_t mode)
{
    const char* what = S_ISDIR (mode)                     ? "a folder"
                       : S_ISFIFO (mode)                  ? "a named pipe"
                       : S_ISCHR (mode) || S_ISBLK (mode) ? "a device"
                       : S_ISSOCK (mode)                  ? "a socket"
                                                          : "something other than a file";
    return shown (path) + " is " + what + ", not a file.";
}

/** The failure of read_regular_file with its sentence; the read one carries the bytes. */
RegularFileRead failed (RegularFileRead::Outcome outcome, std::string message, int error = 0, bool opened = false)
{
    RegularFileRead result;
    result.outcome = outcome;
    result.message = std::move (message);
    result.error = error;
    result.opened = opened;
    return result;
}

/** read_regular_file, reading no more than the first `most` bytes of a file within limit. */
RegularFileRead read_regular (const std::filesystem::path& path, std::size_t limit, std::size_t most)
{
    using Outcome = RegularFileRead::Outcome;
    const auto at = long_path (path, 0);

    // A named pipe opens only once a writer comes, and a device may do anything when opened:
    // what is no regular file is refused before it is opened at all.
    struct stat info {};
    if (::stat (at.c_str(), &info) != 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failed (Outcome::missing, shown (path) + " was not found.", error);
        return failed (Outcome::unreadable, shown (path) + " cannot be read (" + failure_reason (error) + ").", error);
    }
    if (! S_ISREG (info.st_mode))
        return failed (Outcome::not_regular, not_a_file (path, info.st_mode));

    // Non-blocking, so that a pipe or device put in its place since the check opens at once
    // and is refused by the second check below.
    UniqueFd fd (::open (at.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failed (Outcome::missing, shown (path) + " was not found.", error);
        return failed (Outcome::unreadable, shown (path) + " cannot be read (" + failure_reason (error) + ").", error);
    }
    if (::fstat (fd.get(), &info) != 0 || info.st_size < 0)
    {
        const int error = errno;
        return failed (Outcome::unreadable, shown (path) + " could not be read to its end (" + failure_reason (error) + ").", error, true);
    }
    if (! S_ISREG (info.st_mode))
        return failed (Outcome::not_regular, not_a_file (path, info.st_mode));
    if (static_cast<std::uintmax_t> (info.st_size) > limit)
        return failed (Outcome::too_large, shown (path) + " is larger than " + std::to_string (limit) + " bytes.");

    (void) ::posix_fadvise (fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // Sized once from the file's length; bytes added after this point are not read.
    RegularFileRead result;
    result.bytes.resize (std::min (static_cast<std::size_t> (info.st_size), most));
    constexpr std::size_t piece = std::size_t { 1 } << 30;
    std::size_t done = 0;
    while (done < result.bytes.size())
    {
        const ssize_t n = ::read (fd.get(), result.bytes.data() + done, std::min (piece, result.bytes.size() - done));
        if (n > 0)
            done += static_cast<std::size_t> (n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            const int error = n < 0 ? errno : 0;
            return failed (Outcome::unreadable,
                           shown (path) + " could not be read to its end ("
                               + (error != 0 ? failure_reason (error) : std::string ("it ended before its length")) + ").",
                           error, true);
        }
    }
    return result;
}

} // namespace

RegularFileRead read_regular_file (const std::filesystem::path& path, std::size_t limit)
{
    return read_regular (path, limit, limit);
}

namespace
{

std::vector<unsigned char> read_or_throw (const std::filesystem::path& path, std::size_t limit, std::size_t most)
{
    using Outcome = RegularFileRead::Outcome;
    auto read = read_regular (path, limit, most);
    switch (read.outcome)
    {
        case Outcome::read: return std::move (read.bytes);
        case Outcome::missing:
        case Outcome::not_regular: throw FileError (read.message);
        case Outcome::too_large: throw FileTooLarge (read.message);
        case Outcome::unreadable: break;
    }
    // The sentences this reader has always given, without the reason.
    throw FileError (shown (path) + (read.opened ? " could not be read to its end." : " cannot be opened for reading."));
}

} // namespace

std::vector<unsigned char> read_file (const std::filesystem::path& path)
{
    return read_file (path, std::numeric_limits<std::size_t>::max());
}

std::vector<unsigned char> read_file (const std::filesystem::path& path, std::size_t limit)
{
    return read_or_throw (path, limit, limit);
}

std::vector<unsigned char> read_file_start (const std::filesystem::path& path, std::size_t most)
{
    return read_or_throw (path, std::numeric_limits<std::size_t>::max(), most);
}

} // namespace velmora
