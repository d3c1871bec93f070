/*
 * Supplies the temporary names, the error sentences and the small system calls that file writing
 * is built from. A writer fills the file named by temporary_path_for, closes it and moves it over
 * its target with rename_onto, or drops it with remove_quietly. Errno values travel as plain ints
 * into failure_reason, whose phrase the message functions build into a sentence.
 */
#include "core/files/file_support.h"

#include "core/files/files.h"
#include "core/platform/error_codes.h"
#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <unistd.h>

namespace velmora::file_support
{

std::filesystem::path temporary_path_for (const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    // Appended as text, not as a path part: "a/b.txt" gives "a/b.txt.<suffix>.tmp", in the
    // target's own folder, so the later rename needs no copy.
    temporary += "." + temp_suffix() + ".tmp";
    return temporary;
}

std::string shown (const std::filesystem::path& path)
{
    return to_utf8 (display_path (path));
}

std::string folder_test_message (const std::filesystem::path& target, const std::string& otherwise)
{
    const std::filesystem::path folder = target.parent_path();
    // A bare name such as "b.txt" has no folder part to test.
    if (folder.empty())
        return otherwise;
    std::error_code ec;
    if (std::filesystem::is_directory (std::filesystem::status (folder, ec)))
        return otherwise;
    return shown (target) + " cannot be written: the folder " + shown (folder) + " is not there.";
}

std::string failure_reason (int value)
{
    switch (value)
    {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk space allowed to this user is used up";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "the disk is read-only";
        case EFBIG: return "the file is larger than this system allows";
        case EIO: return "the disk reported an input or output error";
        case EMFILE:
        case ENFILE: return "too many files are open";
        case ENAMETOOLONG: return "its name is too long";
        case EEXIST: return "a file of its temporary name is already there";
        default: return windows_error_text (std::error_code (value, std::system_category()));
    }
}

std::string not_made_message (const std::filesystem::path& target, int error)
{
    return folder_test_message (target, shown (target) + " cannot be written: no file can be made in its folder ("
                                            + failure_reason (error) + ").");
}

std::string not_written_message (const std::filesystem::path& target, int error)
{
    return shown (target) + " cannot be written: " + failure_reason (error) + ".";
}

int rename_onto (const std::filesystem::path& from, const std::filesystem::path& to) noexcept
{
    // Replaces a link standing at `to`, not the file it points to; link_target resolves that
    // beforehand.
    return std::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Can overwrite errno, so callers save theirs first.
void remove_quietly (const std::filesystem::path& path) noexcept
{
    (void) ::unlink (path.c_str());
}

UniqueFd::~UniqueFd()
{
    (void) close();
}

int UniqueFd::close() noexcept
{
    if (fd_ < 0)
        return 0;
    const int rc = ::close (fd_);
    // Cleared even when closing failed: the number may soon belong to another file, which a second
    // close would hit.
    fd_ = -1;
    // After EINTR Linux has already released the descriptor and nothing was lost.
    return rc == 0 || errno == EINTR ? 0 : errno;
}

} // namespace velmora::file_support
