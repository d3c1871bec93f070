#pragma once

// How one line of the text command interface is cut into words and how its numbers read.
// Every comparison is exact and case-sensitive; number texts never depend on the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm_app
{

/** One line cut at its first two blanks (space, tab, CR, LF, vertical tab, form feed). */
struct ScriptWords
{
    std::string line;  ///< the whole line, trimmed
    std::string word1; ///< up to the first blank; the whole line without one
    std::string rest1; ///< after the first blank, trimmed; empty without one
    std::string word2; ///< rest1 up to its first blank
    std::string rest2; ///< after that blank, trimmed
};

[[nodiscard]] ScriptWords splitScriptLine (std::string_view line);

/** The text cut at blanks, empty pieces dropped. */
[[nodiscard]] std::vector<std::string> scriptTokens (std::string_view text);

/** A number argument as the processor reads a number word (Processor::readNumberWord): only
    the characters "0123456789.-+eE", then the longest leading number, locale-free ("1e-3" is
    0.001, "1-2" is 1, "." is 0). None for other characters and for a value that is not finite. */
[[nodiscard]] std::optional<double> readScriptNumber (std::string_view text);

/** A whole-number argument read leniently: the token's leading whole number with an optional
    sign, 0 when it has none ("12ab" is 12, "x" is 0). None when those digits do not fit 64
    bits, which the line refuses as not a number rather than wrapping. */
[[nodiscard]] std::optional<std::int64_t> readScriptWhole (std::string_view text);

/** On only for exactly "on". */
[[nodiscard]] inline bool scriptOn (std::string_view text) noexcept { return text == "on"; }

/** "'<text>' is not a number". */
[[nodiscard]] std::string notANumber (std::string_view text);

} // namespace vm_app
