#pragma once

#include <stdexcept>
#include <string>

namespace velmora
{

/** Audio too short for the analysis front end (fewer than 513 samples at 22050 Hz). The text is
    one sentence for the user giving the sample count and the minimum. */
class TooShortError : public std::invalid_argument
{
public:
    explicit TooShortError (const std::string& sentence) : std::invalid_argument (sentence) {}
};

} // namespace velmora
