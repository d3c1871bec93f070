/*
 * Turns error codes into the closing words of a message and decides which failures deserve another
 * try. Both public functions first ask whether the category is the system's or the generic one,
 * because only then is the value taken as an errno number; codes of other categories answer
 * through their own category. The message path looks the number up in a table and falls back to
 * the bare number.
 */
#include "core/platform/error_codes.h"

#include <cerrno>
#include <string_view>

namespace velmora
{
namespace
{

bool is_errno_category (const std::error_code& code) noexcept
{
    // On Linux both categories carry errno values, so one table serves both.
    return code.category() == std::system_category() || code.category() == std::generic_category();
}

/** The errors a file or a program meets, in the words of the sentences they end: the system's
    own texts ("Is a directory") are a library's words, capitalised mid-sentence. Empty for a
    code without words here. */
std::string_view errno_words (int value) noexcept
{
    switch (value)
    {
        case ENOENT: return "it is not there";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "it is a folder";
        case ENOTDIR: return "a part of its path is a file, not a folder";
        case ENOTEMPTY: return "it is a folder that holds files";
        case EEXIST: return "it is already there";
        case ENOEXEC: return "it is not a program this system can run";
        case EBUSY:
        case ETXTBSY: return "it is in use";
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk space allowed to this user is used up";
        case EROFS: return "the disk is read-only";
        case EIO: return "the disk reported an input or output error";
        case EFBIG: return "the file is larger than this system allows";
        case EMFILE:
        case ENFILE: return "too many files are open";
        case ENAMETOOLONG: return "its name is too long";
        case ELOOP: return "its path leads through too many links";
        case EXDEV: return "it lies on another disk";
        case ENOMEM: return "there is not enough memory";
        case EAGAIN: return "the system has no room for it just now";
        case EPIPE: return "the other end was closed";
        case EINTR: return "it was interrupted";
        case EINVAL: return "the system refused it as invalid";
        // The empty view tells windows_error_text to give the number alone.
        default: return {};
    }
}

} // namespace

std::string windows_error_text (const std::error_code& code)
{
    if (! is_errno_category (code))
        return code.message();

    const std::string number = "error " + std::to_string (code.value());
    const auto words = errno_words (code.value());
    if (words.empty())
        return number;
    // ENOENT, which is 2 on Linux, becomes "it is not there (error 2)".
    return std::string (words) + " (" + number + ")";
}

bool is_retryable (const std::error_code& code) noexcept
{
    if (is_errno_category (code))
    {
        const int value = code.value();
        // EPERM shares its words with EACCES above but does not count as retryable.
        return value == EACCES || value == EBUSY || value == ETXTBSY;
    }
    // Comparing with std::errc lets the foreign category map its own numbers to these conditions.
    return code == std::errc::permission_denied || code == std::errc::device_or_resource_busy;
}

} // namespace velmora
