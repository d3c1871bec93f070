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

} // namespace velmora
