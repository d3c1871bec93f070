#include "core/platform/environment.h"

#include "core/platform/text_conversion.h"

#include <cstdlib>

namespace velmora
{

std::optional<std::string> get_env (std::string_view name)
{
    // Converting checks the text strictly; the wide form itself is not needed here.
    (void) to_wide (name);
    const std::string key (name);
    const char* value = std::getenv (key.c_str());
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    (void) to_wide (value);
    return std::string (value);
}

} // namespace velmora
