#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace vm_worker
{

/** The path as the cache's messages show it: display form as UTF-8, or the raw name when that
    is not valid UTF-8. Never throws for the text. */
[[nodiscard]] std::string shown_path (const std::filesystem::path& path);

/** The text of a file-system error for messages: the system's text for its code, then ": " and
    its first path when it has one, then " -> " and its second path when it has one (paths in
    display form, as UTF-8). Never throws for a name that is not valid UTF-8. */
[[nodiscard]] std::string describe_fs_error (const std::filesystem::filesystem_error& error);

/** describe_fs_error for a file-system error, otherwise the exception's own text; for the
    messages "The cache cannot be used: ..." and "The cache could not be written: ...". */
[[nodiscard]] std::string describe_exception (const std::exception& error);

} // namespace vm_worker
