#include "core/version/version.h"

namespace velmora
{

std::string_view library_version() noexcept
{
    return "0.0.1";
}

} // namespace velmora
