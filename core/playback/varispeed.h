#pragma once

// Time-stretching without a change of pitch, for the player's speeds other than 100 %. Wraps
// one Rubber Band stretcher (real-time mode, R3 engine, one thread, channels together).
//
// The player sees a pipeline of fixed latencies: it primes with reset, handing over the input
// from the position it wants heard next up to input latency + output latency x speed frames
// beyond it, and then gets exactly n output samples from every process call, for n x speed
// input frames. Rubber Band works in hops of its own: reset pads its input with its preferred
// start pad and drops its start delay from the output, so that output keeps time with input;
// input waits in a backlog that Rubber Band draws on as it asks, and output in a reserve kept
// a little above each call's need. A call that finds the reserve short gives zeros for the
// rest, counts them, and drops as many samples when they arrive, so the output stays on time.

#include <atomic>
#include <cstdint>
#include <memory>

namespace velmora
{

class Varispeed
{
public:
    Varispeed();
    virtual ~Varispeed();
    Varispeed (const Varispeed&) = delete;
    Varispeed& operator= (const Varispeed&) = delete;

    /** Makes a new stretcher for channels above 0 (two at most) and a rate above 0 (the old
        one is dropped) and records its latencies; otherwise drops the stretcher and records 0 channels and 0
        latencies. Not on the audio thread: it allocates. */
    virtual void configure (int channels, double sample_rate_hz);

    /** The stretch speed in percent: input samples per 100 output samples (time ratio 100 /
        percent). Audio thread; allocates nothing. */
    virtual void setSpeed (int percent) noexcept;

    /** Feeds input_samples frames of each channel and writes exactly output_samples frames:
        from the reserve, then zeros for any shortfall, which is counted. Does nothing without
        a stretcher or output samples. */
    virtual void process (const float* const* input, int input_samples, float* const* output,
                          int output_samples) noexcept;

    /** Restarts the stretcher and feeds it the given input, so that the next output continues
        from the position input latency + output latency x speed frames before its end. Does
        nothing without a stretcher or input. */
    virtual void reset (const float* const* input, int input_samples) noexcept;

    [[nodiscard]] int channels() const noexcept { return channel_count; }
    [[nodiscard]] int inputLatency() const noexcept { return input_latency; }   ///< input frames
    [[nodiscard]] int outputLatency() const noexcept { return output_latency; } ///< output frames

    /** The largest input the player hands over at once: priming at 200 % or a 1024-sample
        chunk. */
    [[nodiscard]] int stretchInputSize() const noexcept;

    /** Output samples given as zeros since configure because the reserve ran short. */
    [[nodiscard]] std::int64_t shortfall() const noexcept { return shortfall_samples.load (std::memory_order_relaxed); }

protected:
    /** For stand-ins that replace the stretcher: the channels and latencies to report. */
    void setLayout (int channels, int input_latency_frames, int output_latency_frames) noexcept;

private:
    struct Stretcher;
    std::unique_ptr<Stretcher> stretcher;
    int channel_count = 0;
    int input_latency = 0;
    int output_latency = 0;
    std::atomic<std::int64_t> shortfall_samples { 0 };
};

} // namespace velmora
