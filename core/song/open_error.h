#pragma once

// How an open of a song fails: with one sentence for the user and a code for the layers that
// must tell failures apart, or as a cancellation that is never shown.

#include <stdexcept>
#include <string>
#include <utility>

namespace velmora
{

/** An open that failed. what() is one complete sentence for the user; code says which kind of
    failure it was: "E_IO" (files, beat maps and analyses), "E_DECODE" (audio that cannot be
    read) or a code the helper program reported. The code travels with the exception only. */
class OpenError : public std::runtime_error
{
public:
    OpenError (std::string code_text, const std::string& sentence)
        : std::runtime_error (sentence), code (std::move (code_text))
    {
    }

    std::string code;
};

/** Thrown when a cancelled song job reaches a cancellation point; what() is "cancelled". */
class OpenCancelled : public std::runtime_error
{
public:
    OpenCancelled() : std::runtime_error ("cancelled") {}
};

} // namespace velmora
