#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/text_conversion.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{

namespace file_support
{

std::optional<KeptFacts> facts_to_keep (const std::filesystem::path& path) noexcept
{
    struct stat facts {};
    if (::lstat (path.c_str(), &facts) != 0 || ! S_ISREG (facts.st_mode))
        return std::nullopt;
    return KeptFacts { static_cast<unsigned> (facts.st_mode & 07777), static_cast<unsigned> (facts.st_uid),
                       static_cast<unsigned> (facts.st_gid) };
}

int write_new (const std::filesystem::path& path, const void* data, std::size_t size, bool sync, const std::optional<KeptFacts>& kept)
{
    // Exclusive creation: an existing file, folder or link (even a dangling one) refuses, and
    // no other writer can open the same new file between a check and the creation. A file that
    // replaces a private one is never readable by others, not even before its mode is set.
    const mode_t made = kept.has_value() ? static_cast<mode_t> (kept->mode & 0777) : 0666;
    UniqueFd fd (::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, made));
    if (fd.get() < 0)
    {
        const int error = errno;
        if (error == EEXIST)
            throw NewFileError (to_utf8 (path) + " is already there.", error, false);
        throw NewFileError (to_utf8 (path) + " cannot be opened for writing.", error, false);
    }
    hold_while_writing (fd.get());
    if (kept.has_value())
    {
        // Another user's file keeps its owner only for a writer with the right to give it (root);
        // any other keeps at least its group where this user is one of it. The owner comes first:
        // a change of owner clears the set-id bits that the mode then puts back.
        if (::fchown (fd.get(), static_cast<uid_t> (kept->owner), static_cast<gid_t> (kept->group)) != 0)
            (void) ::fchown (fd.get(), static_cast<uid_t> (-1), static_cast<gid_t> (kept->group));
        (void) ::fchmod (fd.get(), static_cast<mode_t> (kept->mode));
    }

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::size_t done = 0;
    int write_error = 0;
    while (write_error == 0 && done < size)
    {
        const ssize_t n = ::write (fd.get(), bytes + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t> (n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            write_error = n < 0 ? errno : EIO;
    }
    // Synced through this descriptor: the file may be made without write permission (a umask
    // of 0222), so it could not be opened for writing a second time.
    const int sync_error = write_error == 0 && sync && ::fsync (fd.get()) != 0 ? errno : 0;
    if (const int close_error = fd.close(); write_error == 0)
        write_error = close_error;

    if (write_error != 0)
    {
        // The file is ours (it was made exclusively above); a half-written one must not stay.
        remove_quietly (path);
        throw NewFileError (to_utf8 (path) + " could not be written.", write_error, true);
    }
    return sync_error;
}

} // namespace file_support

void write_new_file (const std::filesystem::path& path, const void* data, std::size_t size)
{
    (void) file_support::write_new (path, data, size, false);
}

} // namespace velmora
