/*
 * Builds the text that cache messages show for paths and exceptions. describe_exception picks out
 * file-system errors, whose paths go through shown_path.
 */
#include "worker/cache/cache_errors.h"

#include "core/platform/error_codes.h"
#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"

namespace vm_worker
{

std::string shown_path (const std::filesystem::path& path)
{
    try
    {
        // A failed conversion is caught here so that it can't replace the error being described.
        return velmora::to_utf8 (velmora::display_path (path));
    }
    catch (const std::exception&)
    {
        return path.string();
    }
}

std::string describe_fs_error (const std::filesystem::filesystem_error& error)
{
    std::string text = velmora::windows_error_text (error.code());
    if (! error.path1().empty())
        text += ": " + shown_path (error.path1());
    if (! error.path2().empty())
        text += " -> " + shown_path (error.path2());
    return text;
}

std::string describe_exception (const std::exception& error)
{
    // The pointer form of the cast gives null for other exceptions instead of throwing.
    if (const auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*> (&error))
        return describe_fs_error (*fs_error);
    return error.what();
}

} // namespace vm_worker
