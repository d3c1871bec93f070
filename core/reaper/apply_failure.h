#pragma once

#include <stdexcept>
#include <string>

namespace velmora::reaper
{

/** REAPER refused a change inside the apply's undo block; carries one sentence. */
class ApplyFailure : public std::runtime_error
{
public:
    explicit ApplyFailure (const std::string& sentence) : std::runtime_error (sentence) {}
};

} // namespace velmora::reaper
