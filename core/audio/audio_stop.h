#pragma once

// How a decode or a hash of a song is asked to stop: the job that runs it passes a question it
// may ask as often as it likes, and a stopped decode leaves by one exception of its own, which
// the job turns into its cancellation.

#include <functional>
#include <stdexcept>

namespace velmora
{

/** Whether the work should stop now; asked at every read and every block. Must not throw. */
using StopAsked = std::function<bool()>;

/** A decode or a hash that was asked to stop; what() is "stopped". */
class AudioStopped final : public std::runtime_error
{
public:
    AudioStopped() : std::runtime_error ("stopped") {}
};

/** Throws AudioStopped when `stop` is set and says so. */
inline void throw_if_stop_asked (const StopAsked& stop)
{
    if (stop && stop())
        throw AudioStopped();
}

} // namespace velmora
