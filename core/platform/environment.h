#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** The value of the environment variable `name` (UTF-8), or nothing when it is not set or is
    set to the empty text. Throws std::system_error (std::errc::illegal_byte_sequence) when the
    name or the value is not valid UTF-8. */
[[nodiscard]] std::optional<std::string> get_env (std::string_view name);

} // namespace velmora
