#pragma once

// How the UI script runner reads the parts of a line: shared by its words, its list and
// timeline gestures and its checks.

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

/** A whole number that is the whole text; none for other text or one too long to hold. */
[[nodiscard]] std::optional<long long> wholeNumberOf (const std::string& text);

[[nodiscard]] inline std::string yesNo (bool value)
{
    return value ? "yes" : "no";
}

} // namespace vm_app
