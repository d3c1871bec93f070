/*
 * Supplies the library's literal version text and the program's build-set one.
 */
#include "core/version/version.h"

namespace velmora
{

std::string_view library_version() noexcept
{
    return "0.0.1";
}

std::string_view program_version() noexcept
{
    return VELMORA_PROGRAM_VERSION;
}

} // namespace velmora
