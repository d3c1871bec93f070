/*
 * Builds the reader's error and turns it into a phrase for users. A syntax error is looked up by
 * its message text, which so links the reader to the table here, and line and column are then
 * woven into the phrase. The other codes are worded from the code and, where it helps, detail.
 */
#include "core/json/json_error.h"

#include <string_view>

namespace velmora
{

// The base is initialised before the members, so m is copied for what() before it is moved into
// message; an empty m gives what() a general sentence instead.
JsonError::JsonError (Code c, std::string m, std::uint64_t l, std::uint64_t col, std::string d)
    : std::runtime_error (m.empty() ? std::string ("The text is not JSON this reader takes.") : m),
      code (c), message (std::move (m)), line (l), column (col), detail (std::move (d))
{
}

std::string json_fault_words (const JsonError& error)
{
    switch (error.code)
    {
        // Goes on to the table below; the other codes return at once and leave line and column
        // out.
        case JsonError::Code::syntax: break;
        case JsonError::Code::constant: return "it holds " + error.detail + ", which JSON cannot hold";
        case JsonError::Code::number_range: return "the number " + error.detail + " lies beyond the range of a double";
        case JsonError::Code::digits: return "a whole number of " + error.detail + " digits is longer than this reader takes";
        case JsonError::Code::depth: return "it is nested deeper than this reader takes";
    }

    // The reader's messages are fixed texts of its own; each is said here as a user reads it,
    // with the place inside the sentence where the message ended in "at".
    struct Words
    {
        std::string_view message, before, after;
    };
    // Matched by exact text: a message changed in the reader but not here falls through to the
    // general wording at the end.
    static constexpr Words table[] = {
        { "Unexpected UTF-8 BOM (decode using utf-8-sig)", "a byte order mark stands ", "" },
        { "Expecting value", "a value is missing ", "" },
        { "Extra data", "something follows the end of the JSON value ", "" },
        { "Expecting ',' delimiter", "a comma or a closing bracket is missing ", "" },
        { "Expecting property name enclosed in double quotes", "a member name in double quotes is missing ", "" },
        { "Expecting ':' delimiter", "the colon after a member name is missing ", "" },
        { "Invalid control character at", "a text holds a control character ", "" },
        { "Unterminated string starting at", "the text that starts ", " is never closed" },
        { "Invalid \\escape", "a backslash starts an escape that JSON does not have ", "" },
        { "Invalid \\uXXXX escape", "a \\u escape lacks its four hexadecimal digits ", "" },
    };
    const std::string place = "at line " + std::to_string (error.line) + ", column " + std::to_string (error.column);
    for (const auto& words : table)
        if (words.message == error.message)
            return std::string (words.before) + place + std::string (words.after);
    return "the text cannot be read " + place;
}

} // namespace velmora
