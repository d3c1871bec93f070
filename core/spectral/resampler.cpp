#include "core/spectral/resampler.h"

namespace velmora
{

// Defined here so the interface's type information lives in one object file.
Resampler::~Resampler() = default;

void Resampler::resample_blocks (std::uint64_t length, const BlockSource& source, std::uint32_t in_rate_hz,
                                 std::uint32_t out_rate_hz, const BlockSink& sink) const
{
    std::vector<double> input (static_cast<std::size_t> (length));
    if (length > 0)
        source (0, input.size(), input.data());
    const std::vector<double> output = resample (input, in_rate_hz, out_rate_hz);
    if (! output.empty())
        sink (output.data(), output.size());
}

} // namespace velmora
