#pragma once

#include <string_view>

namespace velmora
{

/** The core library's version text, "0.0.1": written into new maps as the app and engine
    version and shown with the build facts. */
[[nodiscard]] std::string_view library_version() noexcept;

/** The engine name that maps made by this library carry. */
inline constexpr std::string_view engine_name = "libvelmora";

} // namespace velmora
