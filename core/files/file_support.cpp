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
    if (folder.empty())
        return otherwise;
    std::error_code ec;
    if (std::filesystem::is_directory (std::filesystem::status (folder, ec)))
        return otherwise;
    return shown (target) + " cannot be written: the folder " + shown (folder) + " is not there.";
}

std::string errno_text (int value)
{
    return windows_error_text (std::error_code (value, std::system_category()));
}

int rename_onto (const std::filesystem::path& from, const std::filesystem::path& to) noexcept
{
    return std::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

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
    fd_ = -1;
    // After EINTR Linux has already released the descriptor and nothing was lost.
    return rc == 0 || errno == EINTR ? 0 : errno;
}

} // namespace velmora::file_support
