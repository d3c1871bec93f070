#include "worker/prep/soxr_resampler.h"

#include "core/audio/pcm_audio.h"

#include <soxr.h>

#include <algorithm>
#include <memory>

namespace vm_worker
{
namespace
{

struct SoxrDeleter
{
    void operator() (soxr_t soxr) const noexcept { soxr_delete (soxr); }
};

using SoxrHandle = std::unique_ptr<soxr, SoxrDeleter>;

[[noreturn]] void fail (const char* libsoxr_text)
{
    throw velmora::AudioError (std::string ("The audio could not be resampled: ") + libsoxr_text);
}

} // namespace

std::string SoxrResampler::name() const
{
    return std::string (soxr_version()) + " HQ";
}

std::vector<double> SoxrResampler::resample (std::span<const double> signal, std::uint32_t in_rate_hz,
                                             std::uint32_t out_rate_hz) const
{
    if (in_rate_hz == 0 || out_rate_hz == 0)
        throw velmora::AudioError ("The audio has no sample rate.");

    const double in_rate = in_rate_hz;
    const double out_rate = out_rate_hz;
    const std::size_t n = signal.size();

    // An upper bound on what libsoxr yields, so the output is allocated once and only cut.
    const auto capacity = static_cast<std::size_t> (static_cast<double> (n) * out_rate / in_rate + 1.0);
    // Chunks of about 48000 output samples keep libsoxr's working buffers small.
    const auto chunk = static_cast<std::size_t> (std::max (in_rate * 48000.0 / out_rate, 1000.0));

    const soxr_io_spec_t io_spec = soxr_io_spec (SOXR_FLOAT64_S, SOXR_FLOAT64_S);
    const soxr_quality_spec_t quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    SoxrHandle soxr (soxr_create (in_rate, out_rate, 1, &error, &io_spec, &quality, nullptr));
    if (error != nullptr)
        fail (error);
    if (! soxr)
        fail ("libsoxr gave no resampler");

    std::vector<double> out (capacity, 0.0);
    std::size_t produced = 0;

    for (std::size_t consumed = 0; consumed < n; consumed += chunk)
    {
        const double* input_channels[1] = { signal.data() + consumed };
        double* output_channels[1] = { out.data() + produced };
        std::size_t written = 0;
        error = soxr_process (soxr.get(), input_channels, std::min (n - consumed, chunk), nullptr,
                              output_channels, capacity - produced, &written);
        if (error != nullptr)
            fail (error);
        produced += written;
    }

    double* output_channels[1] = { out.data() + produced };
    std::size_t written = 0;
    error = soxr_process (soxr.get(), nullptr, 0, nullptr, output_channels, capacity - produced, &written);
    if (error != nullptr)
        fail (error);
    produced += written;

    out.resize (produced);
    return out;
}

} // namespace vm_worker
