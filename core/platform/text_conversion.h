#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora
{

/** Converts UTF-8 to UTF-16, strictly. Throws std::system_error with
    std::errc::illegal_byte_sequence for any invalid sequence (overlong forms, surrogates,
    values above U+10FFFF, cut-short sequences), and with std::errc::invalid_argument for input
    longer than 2,147,483,647 bytes. Empty input gives empty output. */
[[nodiscard]] std::u16string to_wide (std::string_view utf8);

/** Converts UTF-16 to UTF-8, strictly. Throws std::system_error with
    std::errc::illegal_byte_sequence for an unpaired surrogate, and with
    std::errc::invalid_argument for input longer than 2,147,483,647 units. */
[[nodiscard]] std::string to_utf8 (std::u16string_view utf16);

/** The path's text as UTF-8. File names here are byte strings, so a name that is not valid
    UTF-8 throws std::system_error (std::errc::illegal_byte_sequence) rather than passing
    broken text on. Takes exactly a path, so that UTF-16 strings never convert to one. */
template <typename Path>
    requires std::same_as<Path, std::filesystem::path>
[[nodiscard]] std::string to_utf8 (const Path& path);

//==============================================================================
// Implementation details below.

/** The checked text of a path; see to_utf8. */
[[nodiscard]] std::string path_text_as_utf8 (const std::filesystem::path& path);

template <typename Path>
    requires std::same_as<Path, std::filesystem::path>
std::string to_utf8 (const Path& path)
{
    return path_text_as_utf8 (path);
}

} // namespace velmora
