#pragma once

#include <filesystem>

namespace velmora
{

/** The path in the form to hand to the file system, given `extra_room` characters that the
    caller will still add (0 for a file to open, 30 for a folder to add names to). Linux has no
    classic length limit and no long-form prefix, so the path is returned unchanged. */
[[nodiscard]] std::filesystem::path long_path (const std::filesystem::path& path, int extra_room);

/** The path as shown in messages, without any long-form prefix. On Linux paths never carry
    one, so the path is returned unchanged. */
[[nodiscard]] std::filesystem::path display_path (const std::filesystem::path& path);

} // namespace velmora
