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

    void allocate (int max_input, int output_latency, int reserve_target)
    {
        rubberband.setMaxProcessSize (static_cast<std::size_t> (max_input));
        max_process = max_input;
        target = static_cast<std::size_t> (reserve_target);
        zeros.assign (static_cast<std::size_t> (max_input), 0.0f);
        // The backlog holds a priming and a few calls' input; the reserve a chunk above its
        // target plus Rubber Band's largest hops, which at 1 % come a thousand at a time.
        const auto backlog_capacity = static_cast<std::size_t> (2 * max_input + 4 * chunk_input);
        const auto reserve_capacity = static_cast<std::size_t> (2 * output_latency + 8 * largest_chunk);
        for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
        {
            backlog[c].assign (backlog_capacity, 0.0f);
            reserve[c].assign (reserve_capacity, 0.0f);
        }
    }

    void clear() noexcept
    {
        backlog_start = backlog_held = 0;
        held = 0;
        owed = 0;
    }

    void feed (const float* const* input, std::size_t frames) noexcept
    {
        std::array<const float*, max_channels> at {};
        for (std::size_t done = 0; done < frames;)
        {
            const std::size_t n = std::min (frames - done, static_cast<std::size_t> (max_process));
            for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
                at[c] = input[c] + done;
            rubberband.process (at.data(), n, false);
            done += n;
        }
    }

    void feed_zeros (std::size_t frames) noexcept
    {
        const std::array<const float*, max_channels> at { zeros.data(), zeros.data() };
        for (std::size_t done = 0; done < frames;)
        {
            const std::size_t n = std::min (frames - done, zeros.size());
            rubberband.process (at.data(), n, false);
            done += n;
        }
    }

    // Keeps the input for Rubber Band to take as it needs it. Input that would not fit (never,
    // with the player's sizes) goes to Rubber Band at once, after the backlog, rather than
    // being lost.
    void queue (const float* const* input, std::size_t frames) noexcept
    {
        const std::size_t capacity = backlog[0].size();
        if (backlog_held + frames > capacity)
        {
            feed_backlog (backlog_held);
            feed (input, frames);
            return;
        }
        if (backlog_start + backlog_held + frames > capacity)
        {
            for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
                std::memmove (backlog[c].data(), backlog[c].data() + backlog_start, backlog_held * sizeof (float));
            backlog_start = 0;
        }
        for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
            std::memcpy (backlog[c].data() + backlog_start + backlog_held, input[c], frames * sizeof (float));
        backlog_held += frames;
    }

    void feed_backlog (std::size_t frames) noexcept
    {
        std::array<const float*, max_channels> at {};
        for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
            at[c] = backlog[c].data() + backlog_start;
        feed (at.data(), frames);
        backlog_start += frames;
        backlog_held -= frames;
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
            for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
                at[c] = reserve[c].data() + held;
            const std::size_t got = rubberband.retrieve (at.data(), wanted);
            if (got == 0)
                return;
            const std::size_t dropped = std::min (got, owed);
            if (dropped > 0)
                for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
                    std::memmove (at[c], at[c] + dropped, (got - dropped) * sizeof (float));
            owed -= dropped;
            held += got - dropped;
        }
    }

    // Feeds Rubber Band from the backlog, as much as it asks for at a time, until the reserve
    // holds n samples and its target or the backlog is empty.
    void fill (std::size_t n) noexcept
    {
        pull();
        while (held < n + target && backlog_held > 0)
        {
            const std::size_t asked = std::max<std::size_t> (rubberband.getSamplesRequired(), 1);
            feed_backlog (std::min ({ asked, backlog_held, static_cast<std::size_t> (max_process) }));
            pull();
        }
    }

    // Gives n samples from the reserve; the samples it lacks are zeros, and are dropped when
    // they arrive so that the output stays on time. Returns how many were lacking.
    std::size_t hand_out (float* const* output, std::size_t n) noexcept
    {
        const std::size_t given = std::min (n, held);
        for (std::size_t c = 0; c < static_cast<std::size_t> (channels); ++c)
        {
            float* from = reserve[c].data();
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
    std::size_t target = 0; // output samples the reserve keeps beyond a call's need
    std::vector<float> zeros;
    std::array<std::vector<float>, max_channels> backlog; // input not yet given to Rubber Band
    std::size_t backlog_start = 0;
    std::size_t backlog_held = 0;
    std::array<std::vector<float>, max_channels> reserve; // output not yet handed out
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
    // Input latency: the lookahead half of the analysis window (the start pad) and a quarter of
    // it more, so that the input still to come for the current hop is at hand when the speed
    // drops (at 1 % the last 250 samples of a hop at 100 % would take half a second to arrive).
    // That extra input waits in the backlog. Output latency: the start delay, by which the
    // output trails its input at any ratio, plus the reserve's target, which rides out
    // Rubber Band's hops.
    const int pad = static_cast<int> (made->rubberband.getPreferredStartPad());
    const int delay = static_cast<int> (made->rubberband.getStartDelay());
    const int margin = std::max (64, delay / 8);
    setLayout (made->channels, pad + pad / 4, delay + margin);
    made->allocate (stretchInputSize(), output_latency, margin);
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
        stretcher->queue (input, static_cast<std::size_t> (input_samples));
    stretcher->fill (static_cast<std::size_t> (output_samples));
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
    s.clear();
    s.owed = s.rubberband.getStartDelay();
    s.feed_zeros (s.rubberband.getPreferredStartPad());
    s.queue (input, static_cast<std::size_t> (input_samples));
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
