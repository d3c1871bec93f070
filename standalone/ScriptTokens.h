#pragma once

// How the program reads the parts of its command line and of a UI script's lines: shared by
// the options, the script's words, its list and timeline gestures and its checks.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm_app
{

/** The text without its leading and trailing blanks. */
[[nodiscard]] std::string trimmedText (std::string_view text);

/** The rest cut at every blank: two blanks in a row give an empty token. */
[[nodiscard]] std::vector<std::string> scriptRestTokens (const std::string& rest);

/** A number that is the whole text; none for other text or one too long to hold. */
template <typename Number = long long>
[[nodiscard]] std::optional<Number> wholeNumberOf (std::string_view text)
{
    Number value {};
    const auto* end = text.data() + text.size();
    const auto [at, fault] = std::from_chars (text.data(), end, value);
    if (text.empty() || fault != std::errc() || at != end)
        return std::nullopt;
    return value;
}

[[nodiscard]] inline std::string yesNo (bool value)
{
    return value ? "yes" : "no";
}

} // namespace vm_app
