#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/text_conversion.h"

#include <fcntl.h>
#include <unistd.h>

namespace velmora
{

using namespace file_support;

OutputFile::OutputFile (const std::filesystem::path& target)
    : target_ (target), temporary_ (temporary_path_for (target))
{
    // Exclusive creation: a file already at the temporary name is another writer's, and is
    // neither shared nor removed.
    const int fd = ::open (temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        fail_by_folder_test();
    stream_ = ::fdopen (fd, "w+b");
    if (stream_ == nullptr)
    {
        ::close (fd);
        remove_quietly (temporary_);
        fail_by_folder_test();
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
    {
        discard();
        fail_by_folder_test();
    }
}

void OutputFile::commit()
{
    if (closed_)
        throw FileError (to_utf8 (target_) + " is closed already.");

    const bool flushed = std::fflush (stream_) == 0 && ! std::ferror (stream_);
    // A failed close can report a late write error (a full disk on some file systems).
    const bool closed_well = std::fclose (stream_) == 0;
    stream_ = nullptr;
    if (! flushed || ! closed_well)
    {
        discard();
        fail_by_folder_test();
    }

    if (const int error = rename_onto (temporary_, target_))
    {
        discard();
        throw FileError (shown (target_) + " could not be put in place: " + errno_text (error));
    }
    closed_ = true;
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

void OutputFile::fail_by_folder_test()
{
    throw FileError (folder_test_message (target_, shown (target_) + " cannot be written: the folder may be read-only, or the disk full."));
}

} // namespace velmora
