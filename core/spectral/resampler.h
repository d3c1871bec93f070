#pragma once

#include <cstdint>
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
};

} // namespace velmora
