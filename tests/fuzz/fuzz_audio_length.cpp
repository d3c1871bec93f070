// The measures of an audio file's length (a FLAC's last frame, a WAV's chunks, an MP3's frames,
// the sizes the other containers give): each costs in step with what it reads, whatever the
// bytes, and the decode that follows them reads the file a bounded number of times. The input
// is a file's first bytes and a shape that stretches them to far beyond what a fuzzer could
// write, as hostile files are:
//   byte 0 % 3 == 0: the bytes after it are the file;
//   byte 0 % 3 == 1: bytes 5.. are the file's start, the rest a hole of zeros, as a sparse file
//                    is, to the size bytes 1..4 give in KiB (little-endian, at most 256 MiB);
//   byte 0 % 3 == 2: bytes 6.. are the file's start, then its last (byte 5, 0 for all) bytes
//                    over and over, to the size bytes 1..4 give (at most 32 MiB).
// A measure that works past its bound on an input is a finding, as a slow input is.

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/data_chunk.h"
#include "core/audio/decode_memory.h"
#include "core/audio/flac_length.h"
#include "core/audio/sample_sink.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <vector>

using velmora_fuzz::require;

namespace
{

constexpr std::uint64_t most_sparse_bytes = std::uint64_t { 256 } << 20;
constexpr std::uint64_t most_repeated_bytes = std::uint64_t { 32 } << 20;
// What the decode may keep: a song that needs more is refused before it is decoded.
constexpr std::uint64_t allowance_bytes = std::uint64_t { 64 } << 20;

/** A file made of a start and a shape, read as a file is, counting the reads. */
class ShapedBytes final : public velmora::AudioBytes
{
public:
    ShapedBytes (std::span<const unsigned char> start_, std::span<const unsigned char> unit_, std::uint64_t size_) noexcept
        : start (start_), unit (unit_), length (std::max<std::uint64_t> (size_, start_.size()))
    {
    }

    std::uint64_t size() const noexcept override { return length; }

    std::size_t read (std::uint64_t at, std::span<unsigned char> out) noexcept override
    {
        ++reads;
        if (at >= length)
            return 0;
        const auto count = static_cast<std::size_t> (std::min<std::uint64_t> (out.size(), length - at));
        // In pieces, as a file's bytes are copied: a hostile tail is read tens of megabytes a run.
        for (std::size_t done = 0; done < count;)
        {
            const auto p = at + done;
            std::span<const unsigned char> from;
            if (p < start.size())
                from = start.subspan (static_cast<std::size_t> (p));
            else if (! unit.empty())
                from = unit.subspan (static_cast<std::size_t> ((p - start.size()) % unit.size()));
            const auto n = from.empty() ? count - done : std::min (count - done, from.size());
            if (from.empty())
                std::memset (out.data() + done, 0, n);
            else
                std::memcpy (out.data() + done, from.data(), n);
            done += n;
        }
        bytes_read += count;
        return count;
    }

    /** The bytes really there: a hole holds none. */
    std::uint64_t real_bytes() const noexcept { return unit.empty() ? start.size() : length; }

    std::span<const unsigned char> start;
    std::span<const unsigned char> unit;
    std::uint64_t length;
    std::uint64_t reads = 0;
    std::uint64_t bytes_read = 0;
};

std::uint64_t u32_at (const std::uint8_t* data)
{
    return std::uint64_t { data[0] } | std::uint64_t { data[1] } << 8 | std::uint64_t { data[2] } << 16 | std::uint64_t { data[3] } << 24;
}

ShapedBytes shaped (const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> all (data, size);
    if (size < 6 || data[0] % 3 == 0)
        return ShapedBytes (all.subspan (std::min<std::size_t> (size, 1)), {}, 0);
    if (data[0] % 3 == 1)
        return ShapedBytes (all.subspan (5), {}, std::min (u32_at (data + 1) << 10, most_sparse_bytes));
    const auto start = all.subspan (6);
    const std::size_t unit = data[5] == 0 ? start.size() : std::min<std::size_t> (data[5], start.size());
    return ShapedBytes (start, start.last (unit), std::min (u32_at (data + 1), most_repeated_bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto bytes = shaped (data, size);

    // The FLAC measure reads its tail once and checks each byte of it once, and where a header
    // may begin its bytes and the few headers kept once more.
    const auto tail = velmora::measure_flac_tail (bytes, 0);
    require (tail.bytes_read <= (std::uint64_t { 16 } << 20) + 64 + 18, "the FLAC measure read more than its tail");
    require (tail.bytes_checked <= 16 * tail.bytes_read + 64, "the FLAC measure worked more than a constant a byte of its tail");

    // The chunk walk reads a block at a time and stops where the bytes run out.
    const auto chunk = velmora::find_data_chunk (bytes);
    require (chunk.reads <= bytes.real_bytes() / 8 + 4, "the chunk walk read more than the chunks really there");

    // The decode, with a bounded allowance: what it reads is in step with the file.
    bytes.reads = 0;
    bytes.bytes_read = 0;
    std::vector<double> samples;
    const auto share = static_cast<unsigned> (std::clamp<std::uint64_t> (velmora::memory_available_to_decode() / allowance_bytes, 1, UINT_MAX));
    velmora::DoubleSink sink (samples, share);
    velmora::PcmAudio audio;
    try
    {
        audio = velmora::read_audio_file (bytes, "fuzz.audio", sink);
        require (audio.channels > 0 && audio.sampleRate > 0, "audio without channels or rate");
        require (samples.size() == audio.frames * audio.channels, "a sample count that is not frames x channels");
    }
    catch (const velmora::AudioError&)
    {
    }
    require (bytes.bytes_read <= 4 * bytes.size() + (std::uint64_t { 4 } << 20), "the decode read the file more than a few times");
    return 0;
}
