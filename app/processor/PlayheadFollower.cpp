/*
 * Works out the play position to show from successive calls of follow(), each compared with the
 * state the previous one stored. While playing, the result is normally the rendered position less
 * the latency; after a jump or a start, an easing stands in until the new audio is heard.
 * started() only records a start, which follow() uses when playing begins.
 */
#include "app/processor/PlayheadFollower.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{
double secondsBetween (std::int64_t from, std::int64_t to) noexcept
{
    return static_cast<double> (to - from) * 1e-9;
}
} // namespace

void PlayheadFollower::started (double position, std::int64_t time) noexcept
{
    start = std::make_pair (position, time);
}

double PlayheadFollower::follow (const Inputs& in)
{
    if (in.view != view)
    {
        *this = PlayheadFollower {};
        view = in.view;
    }
    // Without an earlier call the gap counts as huge, so the checks for less than 0.5 s fail.
    const double dt = previousTime.has_value() ? secondsBetween (*previousTime, in.now) : 1e9;
    const double rate = in.rate > 0.0 ? in.rate : 1.0;

    if (! in.playing)
    {
        // The shown position is held until the stored play position changes.
        if (sawPlaying && dt < 0.5 && std::abs (in.playPosition - previousPosition) <= 0.5)
        {
            holding = true;
            heldPosition = in.playPosition;
        }
        sawPlaying = false;
        previousTime = in.now;
        if (holding && in.playPosition == heldPosition)
            return previousResult;
        holding = false;
        return in.editorPlayhead;
    }

    const double heard = std::max (0.0, in.position - std::max (in.latency, 0.0) * rate);
    bool fresh = false;
    if (sawPlaying && dt < 0.5 && in.latency == previousLatency)
    {
        // At rate 1 with dt 0.03, a previous position of 10 allows 9.9 to 10.23.
        const bool jump = in.position < previousPosition - 0.1 || in.position > previousPosition + rate * dt + 0.2;
        // Old audio still sounds, so the result runs on, at most to the last old position, until
        // heard reaches the target.
        if (jump)
            easing = { true, previousResult, std::max (previousResult, previousPosition), *previousTime, in.position };
    }
    else
    {
        fresh = true;
        easing.on = false;
        if (! sawPlaying && start.has_value())
        {
            const double sinceStart = secondsBetween (start->second, in.now);
            // Equal from and limit keep the result still at the start position.
            if (sinceStart >= 0.0 && sinceStart < in.latency + 0.5)
                easing = { true, start->first, start->first, start->second, start->first };
        }
    }

    double result = 0.0;
    if (easing.on && heard >= easing.until)
    {
        easing.on = false;
        result = heard;
    }
    else if (easing.on)
        result = std::min (easing.from + secondsBetween (easing.since, in.now) * rate, easing.limit);
    else
        result = fresh ? heard : std::max (previousResult, heard);

    sawPlaying = true;
    holding = false;
    previousLatency = in.latency;
    previousPosition = in.position;
    previousResult = result;
    previousTime = in.now;
    return result;
}

} // namespace vm_app
