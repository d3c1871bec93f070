// The processor's audio side: the blocks, the click schedule for the audio thread, the
// playhead following playback and the timer that frees what the audio thread let go of.

#include "app/processor/Processor.h"

#include "core/song/loaded_song.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{
// Silences channels `from` up to but not including `to`, cut to those the buffer has, so an empty
// range does nothing. With from 2 and to 6 on a buffer of four channels, channels 2 and 3 are
// cleared.
void clearChannels (juce::AudioBuffer<float>& buffer, int from, int to)
{
    if (buffer.hasBeenCleared())
        return;
    for (int channel = std::max (from, 0); channel < std::min (to, buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}
} // namespace

void Processor::prepareToPlay (double sampleRate, int)
{
    player.prepare (sampleRate);
    liveClick.prepare (sampleRate);
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Flushes denormal floats to zero until the block ends; arithmetic on such tiny values can be
    // slow enough to make a block late.
    const juce::ScopedNoDenormals noDenormals;
    const int samples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), getTotalNumOutputChannels());

    if (standalone)
    {
        clearChannels (buffer, channels, buffer.getNumChannels());
        // The samples are written through raw pointers from here, and a buffer still flagged as
        // cleared would let later JUCE calls take it for silence.
        buffer.setNotClear();
        player.render (buffer.getArrayOfWritePointers(), channels, samples);
        return;
    }

    // Outputs without a matching input may arrive holding leftover samples. The input channels are
    // left as the host filled them, so its audio is still there for the click.
    clearChannels (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());

    // The sample position and the playing flag are filled in only when the host reports a finite
    // time; otherwise the block keeps the defaults of its type.
    velmora::LiveClick::Block block;
    block.rate = hostRate.load();
    block.beats_on = player.click_beats.load();
    block.beat_level = player.beat_level.load();
    block.hits_on = player.click_hits.load();
    block.hit_level = player.hit_level.load();
    block.markers_on = player.click_markers.load();
    block.marker_level = player.marker_level.load();

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            hostIsPlaying = position->getIsPlaying();
            // A host time that is not finite is no time: it would publish garbage and round
            // to no sample position.
            const auto seconds = position->getTimeInSeconds();
            if (seconds.hasValue() && std::isfinite (*seconds))
            {
                const double rate = getSampleRate();
                hostSeconds = *seconds;
                hostKnown = true;
                // The third value is the block's length in seconds: 512 samples at 48000 Hz give
                // about 0.0107. A sample rate of zero gives 0 instead of a division by zero.
                hostPosition.publish (*seconds, position->getIsPlaying(), rate > 0.0 ? samples / rate : 0.0,
                                      steadyNow(), hostRate.load());
                const auto hostSamples = position->getTimeInSamples();
                // The host's own sample count is preferred. Without it the position is worked out
                // from the time: 1.5 s at 48000 Hz is sample 72000.
                block.host_sample_position = hostSamples.hasValue() ? *hostSamples : std::llround (*seconds * rate);
                block.playing = position->getIsPlaying() || position->getIsRecording();
            }
            if (const auto bpm = position->getBpm())
                hostBpm = *bpm;
        }
    }

    buffer.setNotClear();
    liveClick.process (buffer.getArrayOfWritePointers(), channels, samples, block);
}

// Builds a complete new schedule and publishes it, so the one the audio thread may be reading is
// never altered. Beat times are always put in, hits and markers only while their clicks are on,
// which is why those two switches must call this. With no song an empty schedule goes out and
// replaces the old clicks.
void Processor::rebuildClicks()
{
    const auto current = currentSong().first;
    auto schedule = std::make_unique<velmora::ClickSchedule>();

    if (current != nullptr && current->view != nullptr)
    {
        const auto& view = *current->view;
        schedule->audio = current->audio;
        schedule->length = view.durationSec;
        // The longer of audio and view counts: 9600000 frames at 48000 Hz are 200 s, which wins
        // over a view of 198.5 s.
        if (const auto& audio = current->audio; audio != nullptr && audio->sampleRate > 0)
            schedule->length = std::max (static_cast<double> (audio->frames) / audio->sampleRate, view.durationSec);

        schedule->beat_times.reserve (view.beats.size());
        schedule->accent_flags.assign (view.beats.size(), 0);
        for (const auto& beat : view.beats)
            schedule->beat_times.push_back (beat.t);
        // Flags run parallel to the beat times. Bars starting at beats 0 and 4 of eight give 1 0 0
        // 0 1 0 0 0; a pickup bar, an empty bar or an index past the last beat sets none.
        for (const auto& bar : view.bars)
            if (! bar.pickup && bar.beatCount > 0 && bar.firstBeat < schedule->accent_flags.size())
                schedule->accent_flags[bar.firstBeat] = 1;

        if (player.click_hits)
            schedule->hit_times = editor.shown_hits();

        if (player.click_markers && current->map != nullptr)
        {
            schedule->marker_times.reserve (current->map->cues.size());
            for (const auto& cue : current->map->cues)
                schedule->marker_times.push_back (cue.t);
            // An edited map holds its markers in time order already, and this runs at every edit.
            if (! std::is_sorted (schedule->marker_times.begin(), schedule->marker_times.end()))
                std::sort (schedule->marker_times.begin(), schedule->marker_times.end());
        }
    }

    if (standalone)
        player.handover.publish (std::move (schedule));
    else
        liveClick.handover.publish (std::move (schedule));
    wakeTimer(); // the one it replaces comes back to be freed
}

// Moves the editor's playhead to where playback is and returns whether the editor's change count
// moved meanwhile.
bool Processor::followPlayback()
{
    // The timeline's clicks change the selection on the model directly; the loop catches up here.
    syncLoop();
    if (editor.map == nullptr)
        return false;

    const auto changesBefore = editor.changeCount;
    if (standalone)
    {
        const auto current = currentSong().first;
        if (current != nullptr && current->view != nullptr && current->view->durationSec > 0.0)
        {
            // Done once: the player is first brought to the editor's playhead, or the follow below
            // would pull that playhead to wherever the player happens to stand.
            if (! playerPositioned)
            {
                playerPositioned = true;
                if (! player.playing)
                    player.seek (editor.playhead);
            }
            editor.follow_playhead (player.rawPosition(), player.playing);
        }
    }
    else if (hostKnown)
    {
        const double now = hostSeconds.load();
        // A host time is followed only when it differs from the last one, so a playhead placed by
        // hand stays put while the host stands still.
        if (now != lastFollowedHostTime)
        {
            lastFollowedHostTime = now;
            // Host time becomes song time: at host second 12, with offset 10 and scale 2, the song
            // is at 4 s.
            editor.follow_playback ((now - placementOffset) * placementScale);
        }
    }
    return editor.changeCount != changesBefore;
}

void Processor::timerCallback()
{
    const int freed = player.handover.collect() + liveClick.handover.collect();
    if (! standalone)
        refreshPlacement (false);
    playNextMatch();
    // Idle, the timer stops; a change, a new schedule or playback starts it again.
    if (freed == 0 && ! somethingMoves())
        stopTimer();
}

// In a host this is always true, so the timer keeps running there and each tick looks at the
// placement again. Standalone, it is true only while something listed here is under way or a job
// is unfinished.
bool Processor::somethingMoves() const noexcept
{
    if (! standalone || isPlaying() || playingMatches() || opening() || reanalysing() || saving)
        return true;
    return std::any_of (jobs.begin(), jobs.end(), [] (const std::unique_ptr<Job>& job) { return ! job->finished.load(); });
}

void Processor::wakeTimer()
{
    // Starting a running timer again would restart its countdown, and frequent calls could keep
    // putting the next tick off.
    if (! isTimerRunning())
        startTimerHz (10);
}

} // namespace vm_app
