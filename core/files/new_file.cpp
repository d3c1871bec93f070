#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/text_conversion.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace velmora
{

namespace file_support
{

int write_new (const std::filesystem::path& path, const void* data, std::size_t size, bool sync)
{
    // Exclusive creation: an existing file, folder or link (even a dangling one) refuses, and
    // no other writer can open the same new file between a check and the creation.
    UniqueFd fd (::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
    {
        const int error = errno;
        if (error == EEXIST)
            throw NewFileError (to_utf8 (path) + " is already there.", error, false);
        throw NewFileError (to_utf8 (path) + " cannot be opened for writing.", error, false);
    }
    hold_while_writing (fd.get());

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
