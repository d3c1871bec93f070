// The play position the views show: the host's, mapped into song time, in the plug-in; the
// heard position of the player in the standalone program.

#include "app/processor/Processor.h"

#include <algorithm>
#include <chrono>

namespace vm_app
{

std::int64_t Processor::steadyNow() const noexcept
{
    if (const auto fake = clock.load())
        return fake();
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Processor::playheadSeconds()
{
    if (editor.view == nullptr)
        return 0.0;
    const auto now = steadyNow();
    if (! standalone)
    {
        if (hostKnown.load() && hostIsPlaying.load())
            return std::max (0.0, (hostPosition.now (now) - placementOffset) * placementScale);
        return editor.playhead;
    }

    PlayheadFollower::Inputs in;
    in.view = editor.view.get();
    in.now = now;
    in.playing = player.playing.load() && player.sampleRate() > 0.0;
    in.position = player.position (now);
    in.playPosition = player.rawPosition();
    in.latency = outputLatency;
    in.rate = player.requestedSpeed() / 100.0;
    in.editorPlayhead = editor.playhead;
    return follower.follow (in);
}

} // namespace vm_app
