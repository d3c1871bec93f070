#pragma once

#include <string_view>

namespace velmora
{

/** The core library's version text, "0.0.1": written into new maps as the app and engine
    version and shown with the build facts. */
[[nodiscard]] std::string_view library_version() noexcept;

/** The program's version, "1.3.1": the one version of Velmora, which a new map records as the
    version of the program that made it and the plug-in tells its host. The build sets it from
    the project's version. */
[[nodiscard]] std::string_view program_version() noexcept;

/** The engine name that maps made by this library carry. */
inline constexpr std::string_view engine_name = "libvelmora";

} // namespace velmora
