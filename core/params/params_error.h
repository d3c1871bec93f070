#pragma once

#include <stdexcept>
#include <string>

namespace velmora
{

/** A decoder parameter set that cannot be used: unreadable, failing its checks, unknown by
    name or of the wrong kind. The message is one sentence naming the set and every problem. */
class ParamsError : public std::invalid_argument
{
public:
    explicit ParamsError (const std::string& message) : std::invalid_argument (message) {}
};

} // namespace velmora
