#include "core/files/file_support.h"

#include <chrono>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::file_support
{
namespace
{

// A writer that is alive keeps its temporary file locked; this much quiet besides guards a
// writer on a file system whose locks do not reach other machines.
constexpr std::chrono::seconds stale_after { 60 };

bool is_lower_hex (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

/** Whether the file is ours, quiet for a while and held by no writer. */
bool is_stale (const std::filesystem::path& path) noexcept
{
    UniqueFd fd (::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat (fd.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const auto written = std::chrono::system_clock::time_point (
        std::chrono::duration_cast<std::chrono::system_clock::duration> (std::chrono::seconds (info.st_mtim.tv_sec)));
    if (std::chrono::system_clock::now() - written < stale_after)
        return false;
    return ::flock (fd.get(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace

bool is_temporary_name_of (std::string_view name, std::string_view target_name) noexcept
{
    constexpr std::string_view ending = ".tmp";
    if (name.size() != target_name.size() + 1 + 8 + ending.size() || ! name.starts_with (target_name)
        || name[target_name.size()] != '.' || ! name.ends_with (ending))
        return false;
    for (std::size_t i = target_name.size() + 1; i < target_name.size() + 9; ++i)
        if (! is_lower_hex (name[i]))
            return false;
    return true;
}

void hold_while_writing (int fd) noexcept
{
    // Advisory only: a file system without locks leaves the minute of quiet to protect it.
    (void) ::flock (fd, LOCK_SH);
}

void remove_stale_temporaries (const std::filesystem::path& target) noexcept
{
    try
    {
        const std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path (".") : target.parent_path();
        const std::string target_name = target.filename().native();
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (std::filesystem::directory_iterator it (folder, ec), end; ! ec && it != end; it.increment (ec))
            if (is_temporary_name_of (it->path().filename().native(), target_name))
                found.push_back (it->path());
        for (const auto& path : found)
            if (is_stale (path))
                remove_quietly (path);
    }
    catch (...)
    {
        // A sweep that cannot finish leaves the files for the next save.
    }
}

} // namespace velmora::file_support
