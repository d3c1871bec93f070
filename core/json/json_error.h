#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora
{

/** A JSON text the reader does not take. Callers that show errors to users build
    their own sentence from the fields. */
class JsonError : public std::runtime_error
{
public:
    enum class Code : std::int32_t
    {
        syntax = 0,       ///< message, line and column are set
        constant = 1,     ///< NaN or an infinity word; detail is the word
        number_range = 2, ///< a fraction beyond the double range; detail is its text
        digits = 3,       ///< a whole number of more than 4300 digits; detail is the count
        depth = 4         ///< too many containers open
    };

    JsonError (Code code, std::string message, std::uint64_t line, std::uint64_t column, std::string detail);

    Code code;
    /** For syntax errors the reader's message without position; empty otherwise. */
    std::string message;
    std::uint64_t line = 0;
    /** Counted in code points, from 1. */
    std::uint64_t column = 0;
    std::string detail;
};

/** The error in words for a sentence about the text, a syntax error with its place: "a value
    is missing at line 2, column 8", "the text that starts at line 1, column 5 is never
    closed", "it holds NaN, which JSON cannot hold". No capital and no full stop, so that it
    can follow "The file is not valid JSON: ". */
[[nodiscard]] std::string json_fault_words (const JsonError& error);

} // namespace velmora
