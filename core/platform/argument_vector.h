#pragma once

// The argument vector a started program receives.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora
{

/** What execv and posix_spawn take: the program, then each argument, then a null. The pointers
    point into program and arguments, which must outlive the vector. */
[[nodiscard]] std::vector<char*> argument_vector (const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments);

} // namespace velmora
