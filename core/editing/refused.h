#pragma once

#include <string>

namespace velmora
{

/** How an applier or a field check refuses a command: the complete sentence for the user.
    Deliberately not a standard exception, so a catch of std::exception around the command
    code never mistakes a refusal for a failure; applying a command catches it and hands the
    sentence back as the refusal. */
struct Refused
{
    std::string sentence;
};

} // namespace velmora
