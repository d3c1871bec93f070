#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velmora
{

/** Changes the sample rate of a mono signal. Implementations keep no state between calls, so
    one instance may serve any number of calls, from any thread. */
class Resampler
{
public:
    virtual ~Resampler();

    /** A text naming the resampler and its settings, for the analysis manifests. */
    [[nodiscard]] virtual std::string name() const = 0;

    /** The signal, sampled at in_rate_hz, as a new signal at out_rate_hz. The input must stay
        alive and unchanged during the call.
        @throws AudioError when either rate is 0 or the resampling fails. */
    [[nodiscard]] virtual std::vector<double> resample (std::span<const double> signal,
                                                        std::uint32_t in_rate_hz,
                                                        std::uint32_t out_rate_hz) const = 0;

    /** Writes `count` input samples, from sample `first` on, into `into`. */
    using BlockSource = std::function<void (std::uint64_t first, std::size_t count, double* into)>;
    /** Takes the next `count` output samples, which stay valid only during the call. */
    using BlockSink = std::function<void (const double* values, std::size_t count)>;

    /** The same samples as resample of the `length` samples the source gives, handed to the
        sink in order. The source is asked for consecutive blocks, so that neither the whole
        input nor the whole output needs to be held at once; this default gathers the input
        and calls resample.
        @throws AudioError as resample, and whatever the source and the sink throw. */
    virtual void resample_blocks (std::uint64_t length, const BlockSource& source, std::uint32_t in_rate_hz,
                                  std::uint32_t out_rate_hz, const BlockSink& sink) const;
};

} // namespace velmora
