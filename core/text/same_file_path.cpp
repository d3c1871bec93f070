#include "core/text/same_file_path.h"

#include <system_error>

namespace velmora
{

bool same_file_path (const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.empty() || b.empty())
        return false;

    // Exact text: on Linux letter case and backslashes are part of a file's name, so
    // folding them as Windows does would match different files.
    if (a.lexically_normal().native() == b.lexically_normal().native())
        return true;

    std::error_code error;
    if (! std::filesystem::exists (a, error) || error)
        return false;
    if (! std::filesystem::exists (b, error) || error)
        return false;

    const bool same = std::filesystem::equivalent (a, b, error);
    return same && ! error;
}

} // namespace velmora
