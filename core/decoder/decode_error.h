#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace velmora
{

/** An analysis the decoder cannot use. The message is one sentence for the user; the code
    travels beside it for callers that must tell failures apart ("E_IO" for every failure the
    decoder itself raises). */
class DecodeError : public std::runtime_error
{
public:
    DecodeError (std::string code_, const std::string& message) : std::runtime_error (message), code (std::move (code_)) {}

    std::string code;
};

} // namespace velmora
