#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/text_conversion.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace velmora
{

using namespace file_support;

OutputFile::OutputFile (const std::filesystem::path& target)
    : target_ (target), temporary_ (temporary_path_for (target))
{
    // Leftovers of killed writers can be what fills the disk, so they go before this file is made.
    remove_stale_temporaries (target_);
    // Exclusive creation: a file already at the temporary name is another writer's, and is
    // neither shared nor removed.
    const int fd = ::open (temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileError (not_made_message (target_, errno));
    hold_while_writing (fd);
    stream_ = ::fdopen (fd, "w+b");
    if (stream_ == nullptr)
    {
        const int error = errno;
        ::close (fd);
        remove_quietly (temporary_);
        throw FileError (not_made_message (target_, error));
    }
}

OutputFile::~OutputFile()
{
    if (! closed_)
        discard();
}

void OutputFile::write (const void* data, std::size_t size)
{
    if (closed_)
        throw FileError (to_utf8 (target_) + " is closed already.");
    // Only ever appended to, so the stream's position is always the end of the file.
    if (std::fwrite (data, 1, size, stream_) != size || std::ferror (stream_))
        fail_writing (errno);
}

void OutputFile::commit()
{
    if (closed_)
        throw FileError (to_utf8 (target_) + " is closed already.");

    const bool flushed = std::fflush (stream_) == 0 && ! std::ferror (stream_);
    const int flush_error = flushed ? 0 : errno;
    // A failed close can report a late write error (a full disk on some file systems).
    const bool closed_well = std::fclose (stream_) == 0;
    const int close_error = closed_well ? 0 : errno;
    stream_ = nullptr;
    if (! flushed || ! closed_well)
        fail_writing (flushed ? close_error : flush_error);

    if (const int error = rename_onto (temporary_, target_))
    {
        discard();
        throw FileError (shown (target_) + " could not be put in place: " + failure_reason (error));
    }
    closed_ = true;
    remove_stale_temporaries (target_);
}

void OutputFile::discard() noexcept
{
    if (stream_ != nullptr)
    {
        std::fclose (stream_);
        stream_ = nullptr;
    }
    remove_quietly (temporary_);
    closed_ = true;
}

void OutputFile::fail_writing (int error)
{
    // A stream that reports an error without a code has met one at the disk.
    const int reason = error != 0 ? error : EIO;
    discard();
    throw FileError (not_written_message (target_, reason));
}

} // namespace velmora
