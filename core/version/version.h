#pragma once

#include <string_view>

namespace velmora
{

/** The core library's version text, written into new maps as the app and engine version. */
[[nodiscard]] std::string_view library_version() noexcept;

/** The engine name that maps made by this library carry. */
inline constexpr std::string_view engine_name = "libvelmora";

} // namespace velmora
