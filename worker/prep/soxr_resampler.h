#pragma once

#include "core/spectral/resampler.h"

namespace vm_worker
{

/** The analysis resampler: libsoxr's high-quality recipe on one channel of doubles. Holds no
    state; every call creates and frees its own libsoxr object, so calls may run in parallel. */
class SoxrResampler final : public velmora::Resampler
{
public:
    /** libsoxr's own version text followed by " HQ". */
    [[nodiscard]] std::string name() const override;

    /** The signal at out_rate_hz: at most n x out / in + 1 samples for n input samples, the
        rest libsoxr's flush yields.
        @throws velmora::AudioError "The audio has no sample rate." when either rate is 0, and
        "The audio could not be resampled: " with libsoxr's text when it refuses. */
    [[nodiscard]] std::vector<double> resample (std::span<const double> signal, std::uint32_t in_rate_hz,
                                                std::uint32_t out_rate_hz) const override;

    /** resample's samples, from the same input blocks, with only one input block and about
        one block's output held at a time. */
    void resample_blocks (std::uint64_t length, const BlockSource& source, std::uint32_t in_rate_hz,
                          std::uint32_t out_rate_hz, const BlockSink& sink) const override;
};

} // namespace vm_worker
