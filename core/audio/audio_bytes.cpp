/*
 * Serves byte ranges of an audio source, either as slices of a caller's buffer or through
 * positioned reads of an open file, and can hash the file on the way. Ranges are clipped to the
 * size known at construction, and reads first ask the stop question, so a stopped source looks
 * like one that ends early. Callers therefore need throw_if_failed after reading to tell a true
 * end from a stop or a failed read. The hash grows over an unbroken run from the file's start, and
 * finish_hash reads whatever lies past that run.
 */
#include "core/audio/audio_bytes.h"

#include "core/files/file_support.h"
#include "core/files/files.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{

std::span<const unsigned char> AudioBytes::view (std::uint64_t at, std::size_t count, std::vector<unsigned char>& scratch)
{
    if (at >= size())
        return {};
    // The subtraction cannot wrap, since at is below the size here: of 10 bytes, a count of 16
    // from 8 becomes 2.
    count = static_cast<std::size_t> (std::min<std::uint64_t> (count, size() - at));
    scratch.resize (count);
    // The span is as long as what read delivered, so a short read exposes no filler from scratch.
    return { scratch.data(), read (at, scratch) };
}

std::span<const unsigned char> MemoryBytes::view (std::uint64_t at, std::size_t count, std::vector<unsigned char>&)
{
    if (at >= bytes.size() || read_must_stop())
        return {};
    // Nothing is copied: the span points into the caller's buffer and lasts only as long as that
    // does.
    return bytes.subspan (static_cast<std::size_t> (at), std::min<std::size_t> (count, bytes.size() - static_cast<std::size_t> (at)));
}

std::size_t MemoryBytes::read (std::uint64_t at, std::span<unsigned char> out) noexcept
{
    if (at >= bytes.size() || read_must_stop())
        return 0;
    const auto count = std::min<std::size_t> (out.size(), bytes.size() - static_cast<std::size_t> (at));
    std::memcpy (out.data(), bytes.data() + at, count);
    return count;
}

FileBytes::FileBytes (const std::filesystem::path& path_, bool hash) : path (path_)
{
    using file_support::shown;
    fd = ::open (long_path (path, 0).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError (shown (path) + (errno == ENOENT || errno == ENOTDIR ? " was not found." : " cannot be opened for reading."));
    struct stat info {};
    // A constructor that throws runs no destructor, so each refusal from here on closes the
    // descriptor itself.
    if (::fstat (fd, &info) != 0 || info.st_size < 0)
    {
        ::close (fd);
        throw FileError (shown (path) + " could not be read to its end.");
    }
    if (S_ISDIR (info.st_mode))
    {
        ::close (fd);
        throw FileError (shown (path) + " is a folder, not a file.");
    }
    (void) ::posix_fadvise (fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Bytes added after this point are not read, as read_file leaves them.
    length = static_cast<std::uint64_t> (info.st_size);
    if (hash)
        hasher.emplace();
}

FileBytes::~FileBytes()
{
    if (fd >= 0)
        ::close (fd);
}

std::size_t FileBytes::read_at (std::uint64_t at, unsigned char* out, std::size_t count) noexcept
{
    if (at >= length || read_must_stop())
        return 0;
    count = static_cast<std::size_t> (std::min<std::uint64_t> (count, length - at));
    std::size_t done = 0;
    while (done < count)
    {
        // pread may deliver less than asked, so the loop goes on from done until count is met.
        const ssize_t n = ::pread (fd, out + done, count - done, static_cast<off_t> (at + done));
        if (n > 0)
            done += static_cast<std::size_t> (n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            // A file that shrank or a device that failed: what the size promised is not there.
            read_failed = true;
            break;
        }
    }
    // Only bytes that extend the hashed run count. With hashed at 100, 80 bytes read from 60 add
    // bytes 100 to 139; a read from 200 would leave a gap and adds nothing.
    if (hasher && at <= hashed && hashed < at + done)
    {
        hasher->update (out + (hashed - at), static_cast<std::size_t> (at + done - hashed));
        hashed = at + done;
    }
    return done;
}

std::size_t FileBytes::read (std::uint64_t at, std::span<unsigned char> out) noexcept
{
    return read_at (at, out.data(), out.size());
}

void FileBytes::throw_if_failed() const
{
    throw_if_stopped();
    if (read_failed)
        throw FileError (file_support::shown (path) + " could not be read to its end.");
}

std::string FileBytes::finish_hash()
{
    std::vector<unsigned char> piece (std::size_t { 1 } << 20);
    // A failed or stopped read may leave hashed where it is, so without those two tests this loop
    // could spin forever.
    while (hashed < length && ! read_failed && ! was_stopped())
        (void) read_at (hashed, piece.data(), piece.size());
    throw_if_failed();
    std::string digest = hasher->hex_digest();
    hasher.reset();
    return digest;
}

std::string file_bytes_sha256 (const std::filesystem::path& path)
{
    FileBytes file (path, true);
    return file.finish_hash();
}

} // namespace velmora
