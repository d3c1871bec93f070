#pragma once

// Finding the documents that ship beside the program: the standalone program's folder, or the
// plug-in bundle's Resources folder one level above its module.

#include <array>
#include <filesystem>
#include <string>

namespace vm_app
{

/** The folder of the running module: the standalone program's file, or the plug-in's shared
    object inside its bundle. */
[[nodiscard]] std::filesystem::path moduleFolder();

/** Where findResource looks, in order: folder / fileName, then folder's parent / "Resources" / fileName. */
[[nodiscard]] std::array<std::filesystem::path, 2> resourceCandidates (const std::filesystem::path& folder,
                                                                       const std::string& fileName);

/** The first candidate that is an existing regular file (a folder of that name does not count),
    or an empty path. An empty folder means moduleFolder(). */
[[nodiscard]] std::filesystem::path findResource (const std::string& fileName,
                                                  const std::filesystem::path& folder = {});

} // namespace vm_app
