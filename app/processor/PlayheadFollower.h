#pragma once

// The standalone program's shown play position: it follows the audio that is heard, not the
// audio that is rendered, so after a seek it waits out the device's latency, a pause keeps the
// position last shown, and while playing it never goes backwards or jumps over old audio.

#include <cstdint>
#include <optional>
#include <utility>

namespace vm_app
{

class PlayheadFollower
{
public:
    /** What one call sees; times in seconds, now in steady-clock nanoseconds. */
    struct Inputs
    {
        const void* view = nullptr;    ///< the song view the position belongs to
        std::int64_t now = 0;
        bool playing = false;          ///< the player plays and has a sample rate
        double position = 0.0;         ///< the player's position extrapolated to now
        double playPosition = 0.0;     ///< the player's stored position
        double latency = 0.0;          ///< the device's output latency; 0 when unknown
        double rate = 1.0;             ///< the speed: percent / 100
        double editorPlayhead = 0.0;
    };

    /** The position to show now. */
    [[nodiscard]] double follow (const Inputs& in);

    /** The player started at position at the steady-clock time (nanoseconds). */
    void started (double position, std::int64_t time) noexcept;

private:
    struct Easing
    {
        bool on = false;
        double from = 0.0;
        double limit = 0.0;
        std::int64_t since = 0;
        double until = 0.0;
    };

    const void* view = nullptr;
    bool sawPlaying = false;
    std::optional<std::int64_t> previousTime;
    double previousPosition = 0.0;
    double previousResult = 0.0;
    double previousLatency = 0.0;
    Easing easing;
    bool holding = false;
    double heldPosition = 0.0;
    std::optional<std::pair<double, std::int64_t>> start; ///< position and time of the player's start
};

} // namespace vm_app
