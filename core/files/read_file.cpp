#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora
{

std::vector<unsigned char> read_file (const std::filesystem::path& path)
{
    using namespace file_support;

    UniqueFd fd (::open (long_path (path, 0).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileError (shown (path) + (errno == ENOENT || errno == ENOTDIR ? " was not found." : " cannot be opened for reading."));
    struct stat info {};
    if (::fstat (fd.get(), &info) != 0 || info.st_size < 0)
        throw FileError (shown (path) + " could not be read to its end.");
    // A folder opens for reading here but is not a file to read.
    if (S_ISDIR (info.st_mode))
        throw FileError (shown (path) + " is a folder, not a file.");

    (void) ::posix_fadvise (fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // Sized once from the file's length; bytes added after this point are not read.
    std::vector<unsigned char> bytes (static_cast<std::size_t> (info.st_size));
    constexpr std::size_t piece = std::size_t { 1 } << 30;
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::read (fd.get(), bytes.data() + done, std::min (piece, bytes.size() - done));
        if (n > 0)
            done += static_cast<std::size_t> (n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            throw FileError (shown (path) + " could not be read to its end.");
    }
    return bytes;
}

} // namespace velmora
