#pragma once

// The standalone program's player: the song at 1 % to 200 % without a change of pitch, with
// up to three layers of clicks over it, a song volume, a loop and a stop time. render runs on
// the audio thread and never locks, allocates or frees; everything else runs on the message
// thread. Positions are kept in hundredths of an output sample (seconds x rate x 100), so
// that a speed in whole percent moves them by whole numbers.

#include "core/clicks/click_sounds.h"
#include "core/clicks/handover.h"
#include "core/playback/sequenced_record.h"
#include "core/playback/varispeed.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora
{

class Playback
{
public:
    /** Nanoseconds of the steady clock. */
    using Clock = std::int64_t (*)();

    /** A player over a Rubber Band stretcher. */
    Playback();

    /** A player over the given stretcher (a stand-in in tests) and clock (the steady clock
        when null). */
    explicit Playback (std::unique_ptr<Varispeed> stretcher, Clock clock = nullptr);

    ~Playback();
    Playback (const Playback&) = delete;
    Playback& operator= (const Playback&) = delete;

    //==============================================================================================
    /** Schedules reach the audio thread only through here; the processor's timer collects. */
    Handover handover;

    /** Set by the processor; cleared by the audio thread at the end or at the stop time. */
    std::atomic<bool> playing { false };
    std::atomic<bool> click_beats { true };
    std::atomic<bool> click_hits { false };
    std::atomic<bool> click_markers { false };
    std::atomic<float> beat_level { 1.0f };
    std::atomic<float> hit_level { 1.0f };
    std::atomic<float> marker_level { 1.0f };

    /** Published by the audio thread: the speed in percent at which the position advanced at
        the end of the last block. */
    std::atomic<int> effective_speed { 100 };
    /** Published by the audio thread: the largest absolute sample before clipping since the
        reader last took it (with an exchange against 0). */
    std::atomic<float> peak { 0.0f };

    //==============================================================================================
    /** Prepares for a rate above 0 that differs from the current one, keeping the position's
        time (the last asked time when there was no rate). Never while a block renders: it
        allocates. */
    void prepare (double sample_rate_hz);

    /** Moves the position to the time (below 0 counts as 0); without a rate the time is kept
        until prepare gives one. A time that is not finite, or too far for a position, leaves
        the position where it is. */
    void seek (double seconds) noexcept;

    /** Clamped to 1..200 percent. */
    void setSpeed (int percent) noexcept;
    /** Clamped to 0..1; 0.7 for a value that is not finite. */
    void setSongVolume (float volume) noexcept;
    [[nodiscard]] float songVolume() const noexcept { return song_volume.load(); }
    /** A loop from start to end seconds when both are finite and 0 <= start < end; otherwise
        no loop. */
    void setLoop (double start, double end) noexcept;
    /** Stops at the time when it is finite and above 0; otherwise no stop time. */
    void setStopAt (double seconds) noexcept;

    /** The position in seconds as it sounds at now_ns: the last block's start advanced by the
        time since it began rendering, at most two blocks; the stored position when the last
        block does not describe it (a seek since, a wrap, a change of speed). */
    [[nodiscard]] double position (std::int64_t now_ns) const noexcept;
    /** The stored position in seconds; without a rate the last time asked for. */
    [[nodiscard]] double rawPosition() const noexcept;

    [[nodiscard]] double sampleRate() const noexcept { return sample_rate; }
    [[nodiscard]] int requestedSpeed() const noexcept { return requested_speed.load(); }
    [[nodiscard]] double stopTime() const noexcept { return stop_time.load(); }
    [[nodiscard]] const Varispeed& stretcher() const noexcept { return *varispeed; }

    //==============================================================================================
    /** Fills the channels with one block: song, clicks, clipped to -1..1. Audio thread. */
    void render (float* const* channels, int channel_count, int samples) noexcept;

private:
    struct Snapshot
    {
        std::int64_t block_start = 0; ///< hundredths of a sample
        std::int64_t block_end = 0;
        std::int64_t block_length = 0; ///< samples
        std::int64_t block_speed = 100;
        std::int64_t time_stamp_ns = 0;
    };

    struct Segment
    {
        const ClickSchedule& schedule;
        std::int64_t position = 0; ///< hundredths of a sample at the chunk's start
        int samples = 0;
        int offset = 0;            ///< into the block
        float* const* channels = nullptr;
        int channel_count = 0;
    };

    void resetSpeedState (int target) noexcept;
    void renderSegment (const Segment& segment) noexcept;
    void renderPlain (const Segment& segment, const PlaybackAudio& audio, float g0, float g1) noexcept;
    void renderStretchedPath (const Segment& segment, const PlaybackAudio& audio, float g0, float g1) noexcept;
    void interpolate (const PlaybackAudio& audio, std::int64_t frame, int samples,
                      std::array<std::vector<float>, 2>& into) const noexcept;
    void renderStretched (const PlaybackAudio& audio, std::int64_t position, int samples) noexcept;
    void mixClicks (const std::vector<double>& times, const std::vector<std::uint8_t>* accent_flags,
                    const std::vector<float>& normal, const std::vector<float>& accent, float level,
                    const Segment& segment) const noexcept;

    std::unique_ptr<Varispeed> varispeed;
    Clock clock = nullptr;

    // Written by the message thread, read by the audio thread.
    std::atomic<std::int64_t> stored_position { 0 };
    std::atomic<float> song_volume { 0.7f };
    std::atomic<int> requested_speed { 100 };
    std::atomic<double> stop_time { 0.0 };
    std::atomic<double> loop_start { 0.0 };
    std::atomic<double> loop_end { 0.0 };
    std::atomic<double> unprepared_seconds { 0.0 }; ///< the asked time while there is no rate

    SequencedRecord<Snapshot> snapshot;

    // Made by prepare.
    double sample_rate = 0.0;
    ClickSounds sounds;
    std::array<std::vector<float>, 2> stretch_in;
    std::array<std::vector<float>, 2> stretch_out;
    std::array<std::vector<float>, 2> plain;
    std::int64_t crossfade_length = 1;
    std::int64_t settle_length = 1;

    // The audio thread's speed change.
    int advance_speed = 100;  ///< hundredths of a sample the position moves per output sample
    int stretch_speed = 100;  ///< hundredths of an input sample fed per output sample
    int pending_speed = 0;
    std::int64_t switch_countdown = 0;
    bool stretching = false;
    std::int64_t crossfade_countdown = 0;
    std::int64_t settle_countdown = 0;
    bool primed = false;
    std::int64_t expected_position = -1;
    std::int64_t stretch_input_position = 0;
    std::int64_t switch_position = 0;
    int previous_speed = 0;
    std::int64_t last_position = -1;
    float gain = 0.7f;
};

} // namespace velmora
