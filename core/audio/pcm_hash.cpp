/*
 * Hashes a 16-byte header and then the samples as little-endian float bits, so the digest depends
 * on the layout as well as the sound. Both overloads run the same template, so doubles and floats
 * that round to equal bits give equal digests. One reused block bounds the extra memory for a long
 * song.
 */
#include "core/audio/pcm_hash.h"

#include "core/hash/sha256.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velmora
{

namespace
{
    // Samples are turned into bytes 65,536 at a time (256 KiB); the size does not change the hash.
    constexpr std::size_t block_samples = 65536;

    template <std::size_t N>
    void put_little_endian (unsigned char* out, std::uint64_t value) noexcept
    {
        // Shifting puts the lowest byte first whatever the machine's byte order: 44100 (0xAC44)
        // with N = 4 becomes 44 AC 00 00.
        for (std::size_t k = 0; k < N; ++k)
            out[k] = static_cast<unsigned char> (value >> (8 * k));
    }
} // namespace

namespace
{
    template <typename Sample>
    std::string hash_samples (std::uint32_t channels, std::uint32_t sample_rate, std::uint64_t frames, std::span<const Sample> samples,
                              const StopAsked& stop = {})
    {
        Sha256 hash;

        std::array<unsigned char, 16> header {};
        put_little_endian<4> (header.data(), channels);
        put_little_endian<4> (header.data() + 4, sample_rate);
        put_little_endian<8> (header.data() + 8, frames);
        hash.update (header);

        std::vector<unsigned char> block (4 * std::min (block_samples, samples.size()));
        for (std::size_t start = 0; start < samples.size(); start += block_samples)
        {
            throw_if_stop_asked (stop);
            // The last block may be short: 70,000 samples make blocks of 65,536 and 4,464.
            const auto count = std::min (block_samples, samples.size() - start);
            for (std::size_t i = 0; i < count; ++i)
            {
                const float sample = static_cast<float> (samples[start + i]);
                std::uint32_t bits = 0;
                // The bit pattern is hashed, not the number: 1.0f is 0x3F800000, stored as 00 00
                // 80 3F, and -0.0f differs from 0.0f.
                std::memcpy (&bits, &sample, sizeof bits);
                put_little_endian<4> (block.data() + 4 * i, bits);
            }
            hash.update (block.data(), 4 * count);
        }
        return hash.hex_digest();
    }
} // namespace

std::string pcm_sha256 (const PcmAudio& audio)
{
    return hash_samples<double> (audio.channels, audio.sampleRate, audio.frames, audio.samples);
}

std::string pcm_sha256 (std::uint32_t channels, std::uint32_t sampleRate, std::uint64_t frames, std::span<const float> samples,
                        const StopAsked& stop)
{
    return hash_samples<float> (channels, sampleRate, frames, samples, stop);
}

} // namespace velmora
