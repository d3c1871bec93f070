#include "core/version/version.h"

namespace velmora
{

std::string_view core_version() noexcept
{
    return "0.0.1";
}

} // namespace velmora
