#include "core/playback/varispeed.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmora
{
namespace
{

using RubberBand::RubberBandStretcher;

constexpr int max_channels = 2;
constexpr int largest_chunk = 1024; // the player's longest chunk of output

// 1024 samples at 200 %, plus rounding.
constexpr int chunk_input = 2050;

} // namespace

struct Varispeed::Stretcher
{
    Stretcher (int channels, double sample_rate_hz)
        : rubberband (static_cast<std::size_t> (std::llround (sample_rate_hz)), static_cast<std::size_t> (channels),
                      RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner
                          | RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionChannelsTogether),
          channels (channels)
    {
    }

    void allocate (int max_input, int output_latency)
    {
        rubberband.setMaxProcessSize (static_cast<std::size_t> (max_input));
        max_process = max_input;
        zeros.assign (static_cast<std::size_t> (max_input), 0.0f);
        // Steady output keeps the reserve near the margin above the start delay; the priming at
        // 1 % and Rubber Band's hops add less than the rest.
        const auto capacity = static_cast<std::size_t> (2 * output_latency + 4 * largest_chunk + 4 * max_input);
        for (int c = 0; c < channels; ++c)
            reserve[static_cast<std::size_t> (c)].assign (capacity, 0.0f);
    }

    void feed (const float* const* input, int frames) noexcept
    {
        std::array<const float*, max_channels> at {};
        for (int done = 0; done < frames;)
        {
            const int n = std::min (frames - done, max_process);
            for (int c = 0; c < channels; ++c)
                at[static_cast<std::size_t> (c)] = input[c] + done;
            rubberband.process (at.data(), static_cast<std::size_t> (n), false);
            done += n;
        }
    }

    void feed_zeros (int frames) noexcept
    {
        const std::array<const float*, max_channels> at { zeros.data(), zeros.data() };
        for (int done = 0; done < frames;)
        {
            const int n = std::min (frames - done, max_process);
            rubberband.process (at.data(), static_cast<std::size_t> (n), false);
            done += n;
        }
    }

    // Moves what Rubber Band has ready into the reserve, dropping what is owed first.
    void pull() noexcept
    {
        const std::size_t capacity = reserve[0].size();
        for (;;)
        {
            const int available = rubberband.available();
            if (available <= 0 || held == capacity)
                return;
            const std::size_t wanted = std::min (static_cast<std::size_t> (available), capacity - held);
            std::array<float*, max_channels> at {};
            for (int c = 0; c < channels; ++c)
                at[static_cast<std::size_t> (c)] = reserve[static_cast<std::size_t> (c)].data() + held;
            const std::size_t got = rubberband.retrieve (at.data(), wanted);
            if (got == 0)
                return;
            const std::size_t dropped = std::min<std::size_t> (got, owed);
            if (dropped > 0)
                for (int c = 0; c < channels; ++c)
                    std::memmove (at[static_cast<std::size_t> (c)], at[static_cast<std::size_t> (c)] + dropped,
                                  (got - dropped) * sizeof (float));
            owed -= dropped;
            held += got - dropped;
        }
    }

    // Gives n samples from the reserve; the samples it lacks are zeros, and are dropped when
    // they arrive so that the output stays on time. Returns how many were lacking.
    std::size_t hand_out (float* const* output, std::size_t n) noexcept
    {
        const std::size_t given = std::min (n, held);
        for (int c = 0; c < channels; ++c)
        {
            float* from = reserve[static_cast<std::size_t> (c)].data();
            std::memcpy (output[c], from, given * sizeof (float));
            std::fill (output[c] + given, output[c] + n, 0.0f);
            std::memmove (from, from + given, (held - given) * sizeof (float));
        }
        held -= given;
        owed += n - given;
        return n - given;
    }

    RubberBandStretcher rubberband;
    int channels = 0;
    int max_process = 0;
    int speed = 100;
    std::vector<float> zeros;
    std::array<std::vector<float>, max_channels> reserve;
    std::size_t held = 0; // samples at the front of each reserve channel
    std::size_t owed = 0; // output samples still to be dropped as they arrive
};

Varispeed::Varispeed() = default;
Varispeed::~Varispeed() = default;

void Varispeed::configure (int channels, double sample_rate_hz)
{
    stretcher.reset();
    setLayout (0, 0, 0);
    shortfall_samples.store (0, std::memory_order_relaxed);
    if (channels <= 0 || ! (sample_rate_hz > 0.0) || ! std::isfinite (sample_rate_hz))
        return;

    auto made = std::make_unique<Stretcher> (std::min (channels, max_channels), sample_rate_hz);
    // Input latency: the lookahead half of the analysis window (the start pad). Output latency:
    // the start delay, by which the output trails its input at any ratio, plus a margin that
    // keeps the reserve from running dry between Rubber Band's hops.
    const int pad = static_cast<int> (made->rubberband.getPreferredStartPad());
    const int delay = static_cast<int> (made->rubberband.getStartDelay());
    const int margin = std::max (64, delay / 8);
    setLayout (made->channels, pad, delay + margin);
    made->allocate (stretchInputSize(), output_latency);
    stretcher = std::move (made);
}

void Varispeed::setSpeed (int percent) noexcept
{
    if (stretcher == nullptr || percent <= 0 || percent == stretcher->speed)
        return;
    stretcher->speed = percent;
    stretcher->rubberband.setTimeRatio (100.0 / percent);
}

void Varispeed::process (const float* const* input, int input_samples, float* const* output,
                         int output_samples) noexcept
{
    if (stretcher == nullptr || output_samples <= 0)
        return;
    if (input_samples > 0)
        stretcher->feed (input, input_samples);
    stretcher->pull();
    const std::size_t lacking = stretcher->hand_out (output, static_cast<std::size_t> (output_samples));
    if (lacking > 0)
        shortfall_samples.fetch_add (static_cast<std::int64_t> (lacking), std::memory_order_relaxed);
}

void Varispeed::reset (const float* const* input, int input_samples) noexcept
{
    if (stretcher == nullptr || input_samples <= 0)
        return;
    Stretcher& s = *stretcher;
    s.rubberband.reset();
    s.held = 0;
    s.owed = s.rubberband.getStartDelay();
    s.feed_zeros (static_cast<int> (s.rubberband.getPreferredStartPad()));
    s.feed (input, input_samples);
    s.pull();
}

int Varispeed::stretchInputSize() const noexcept
{
    return std::max (input_latency + 2 * output_latency + 2, chunk_input);
}

void Varispeed::setLayout (int channels, int input_latency_frames, int output_latency_frames) noexcept
{
    channel_count = channels;
    input_latency = input_latency_frames;
    output_latency = output_latency_frames;
}

} // namespace velmora
