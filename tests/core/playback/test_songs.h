#pragma once

// Test support for the player: songs, schedules and a stand-in stretcher of fixed latencies.

#include "core/clicks/click_schedule.h"
#include "core/playback/playback.h"
#include "core/playback/varispeed.h"

#include <memory>
#include <vector>

namespace velmora::test
{

/** A song of `channels` channels where channel c holds values[c] throughout. */
std::shared_ptr<const PlaybackAudio> constant_song (std::uint32_t rate_hz, std::uint64_t frames,
                                                    const std::vector<float>& values);

/** A stereo song of silence with a 10 ms 1 kHz burst of amplitude 0.8 at each time. */
std::shared_ptr<const PlaybackAudio> burst_song (std::uint32_t rate_hz, double seconds, const std::vector<double>& times);

/** A schedule of the song (may be null) with beats at the times, none accented. */
std::unique_ptr<ClickSchedule> schedule_of (std::shared_ptr<const PlaybackAudio> audio, double length,
                                            std::vector<double> beats = {});

/** Renders `blocks` blocks of `samples` into one buffer per channel, appended. */
void render_blocks (Playback& playback, std::vector<std::vector<float>>& out, int blocks, int samples);

/** A stretcher of fixed latencies that hands back its input, read at the output's pace:
    output sample i is input sample i x m / n of the call. */
class FakeVarispeed : public Varispeed
{
public:
    static constexpr int input_latency_frames = 100;
    static constexpr int output_latency_frames = 300;

    struct Calls
    {
        int resets = 0;
        int last_reset_input = 0;
        int last_speed = 0;
    };

    explicit FakeVarispeed (Calls& record) : calls (record) {}

    void configure (int channels, double sample_rate_hz) override;
    void setSpeed (int percent) noexcept override;
    void process (const float* const* input, int input_samples, float* const* output, int output_samples) noexcept override;
    void reset (const float* const* input, int input_samples) noexcept override;

private:
    Calls& calls;
};

} // namespace velmora::test
