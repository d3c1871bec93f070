/*
 * Converts one channel of doubles between sample rates with libsoxr. resample is a thin wrapper
 * that feeds resample_blocks from a span and collects its output in a vector, so both give the
 * same samples. resample_blocks pulls the input chunk by chunk from the source, passes it through
 * one libsoxr object and hands what comes out to the sink, then flushes the rest. A running count
 * of produced samples caps the total over all those calls.
 */
#include "worker/prep/soxr_resampler.h"

#include "core/audio/pcm_audio.h"

#include <soxr.h>

#include <algorithm>
#include <memory>

namespace vm_worker
{
namespace
{

// Frees the libsoxr object on every way out, including an exception from the source, the sink or
// fail.
struct SoxrDeleter
{
    void operator() (soxr_t soxr) const noexcept { soxr_delete (soxr); }
};

using SoxrHandle = std::unique_ptr<soxr, SoxrDeleter>;

/** An upper bound on what libsoxr yields for n samples. */
std::size_t output_bound (std::size_t n, std::uint32_t in_rate_hz, std::uint32_t out_rate_hz) noexcept
{
    // 44100 samples from 44100 Hz to 22050 Hz give 22051. The input rate must not be 0.
    return static_cast<std::size_t> (static_cast<double> (n) * static_cast<double> (out_rate_hz) / static_cast<double> (in_rate_hz) + 1.0);
}

[[noreturn]] void fail (const char* libsoxr_text)
{
    throw velmora::AudioError (std::string ("The audio could not be resampled: ") + libsoxr_text);
}

} // namespace

std::string SoxrResampler::name() const
{
    // The suffix names the SOXR_HQ recipe chosen in resample_blocks; the two have to change
    // together.
    return std::string (soxr_version()) + " HQ";
}

std::vector<double> SoxrResampler::resample (std::span<const double> signal, std::uint32_t in_rate_hz,
                                             std::uint32_t out_rate_hz) const
{
    std::vector<double> out;
    // A rate of 0 skips the reservation, which divides by the input rate, and is left for
    // resample_blocks to refuse.
    if (in_rate_hz != 0 && out_rate_hz != 0)
        out.reserve (output_bound (signal.size(), in_rate_hz, out_rate_hz));
    resample_blocks (
        signal.size(),
        [signal] (std::uint64_t first, std::size_t count, double* into) {
            std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (first), count, into);
        },
        in_rate_hz, out_rate_hz, [&out] (const double* values, std::size_t count) { out.insert (out.end(), values, values + count); });
    return out;
}

void SoxrResampler::resample_blocks (std::uint64_t length, const BlockSource& source, std::uint32_t in_rate_hz,
                                     std::uint32_t out_rate_hz, const BlockSink& sink) const
{
    if (in_rate_hz == 0 || out_rate_hz == 0)
        throw velmora::AudioError ("The audio has no sample rate.");

    const double in_rate = in_rate_hz;
    const double out_rate = out_rate_hz;
    const auto n = static_cast<std::size_t> (length);

    // Never more than this in all: the output stops there.
    const std::size_t capacity = output_bound (n, in_rate_hz, out_rate_hz);
    // Chunks of about 48000 output samples keep libsoxr's working buffers small.
    const auto chunk = static_cast<std::size_t> (std::max (in_rate * 48000.0 / out_rate, 1000.0));

    // The _S types mean split channels, so soxr_process takes arrays of channel pointers even for
    // a single channel.
    const soxr_io_spec_t io_spec = soxr_io_spec (SOXR_FLOAT64_S, SOXR_FLOAT64_S);
    const soxr_quality_spec_t quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    SoxrHandle soxr (soxr_create (in_rate, out_rate, 1, &error, &io_spec, &quality, nullptr));
    if (error != nullptr)
        fail (error);
    if (! soxr)
        fail ("libsoxr gave no resampler");

    // From 44100 Hz to 22050 Hz a chunk is 96000 input samples and the output buffer holds 48000 +
    // 65536 = 113536. A signal shorter than a chunk gets an input buffer of its own length.
    std::vector<double> input (std::min (n, chunk));
    // More than one chunk yields; what libsoxr holds back beyond it comes out on the next call.
    std::vector<double> output (static_cast<std::size_t> (static_cast<double> (chunk) * out_rate / in_rate) + 65536);
    std::size_t produced = 0;

    // Passes a block (nullptr: the end of the input) and hands on all it yields.
    const auto process = [&] (const double* block, std::size_t count) {
        std::size_t taken = 0;
        for (bool more = true; more;)
        {
            const double* input_channels[1] = { block + taken };
            double* output_channels[1] = { output.data() };
            // Limits the call to what is left below the capacity, counted over all blocks.
            const std::size_t room = std::min (output.size(), capacity - produced);
            std::size_t used = 0;
            std::size_t written = 0;
            error = soxr_process (soxr.get(), block != nullptr ? input_channels : nullptr, count - taken,
                                  block != nullptr ? &used : nullptr, output_channels, room, &written);
            if (error != nullptr)
                fail (error);
            taken += used;
            produced += written;
            // The sink must use or copy the values before it returns, as the next pass overwrites
            // this buffer.
            if (written > 0)
                sink (output.data(), written);
            // Goes on while input is left or the output was filled to the brim, which may mean
            // more is waiting. The capacity test is also what ends the loop once room is 0, where
            // written == room would stay true.
            more = produced < capacity && (taken < count || written == room);
        }
    };

    for (std::size_t consumed = 0; consumed < n; consumed += chunk)
    {
        const std::size_t count = std::min (n - consumed, chunk);
        source (consumed, count, input.data());
        process (input.data(), count);
    }
    // Without this flush the samples libsoxr still holds back would be missing from the end.
    process (nullptr, 0);
}

} // namespace vm_worker
