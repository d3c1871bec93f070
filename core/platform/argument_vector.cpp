/*
 * Lays out the program path, the arguments and a closing null as non-owning pointers, casting
 * const away because argv elements are plain char*.
 */
#include "core/platform/argument_vector.h"

namespace velmora
{

std::vector<char*> argument_vector (const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve (arguments.size() + 2);
    argv.push_back (const_cast<char*> (program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    return argv;
}

} // namespace velmora
