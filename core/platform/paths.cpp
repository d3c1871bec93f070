/*
 * Hands both kinds of path back as unchanged copies, ignoring the extra room.
 */
#include "core/platform/paths.h"

namespace velmora
{

std::filesystem::path long_path (const std::filesystem::path& path, int /*extra_room*/)
{
    return path;
}

std::filesystem::path display_path (const std::filesystem::path& path)
{
    return path;
}

} // namespace velmora
