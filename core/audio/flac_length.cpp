#include "core/audio/flac_length.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace velmora
{

namespace
{
    // Where no largest frame size is given: an uncompressed block of 65535 frames of eight
    // 32-bit channels is 2 MB.
    constexpr std::uint64_t default_tail_bytes = std::uint64_t { 4 } << 20;

    // A frame header: sync and codes (4 bytes), a number of up to 7, up to 2 bytes of block size
    // and 2 of rate, and its CRC-8.
    constexpr std::size_t longest_frame_header = 16;

    // Headers kept for the look-up when no frame check agrees; a real tail holds a frame or two
    // and the odd false sync, a hostile one may hold millions of headers.
    constexpr std::size_t most_fallback_candidates = 8;

    // The frame header's check: CRC-8 with the polynomial x^8 + x^2 + x + 1, a byte at a time.
    constexpr std::array<std::uint8_t, 256> crc8_table = [] {
        std::array<std::uint8_t, 256> table {};
        for (unsigned byte = 0; byte < 256; ++byte)
        {
            auto crc = static_cast<std::uint8_t> (byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint8_t> ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
            table[byte] = crc;
        }
        return table;
    }();

    std::uint8_t crc8 (std::span<const unsigned char> bytes) noexcept
    {
        std::uint8_t crc = 0;
        for (const unsigned char byte : bytes)
            crc = crc8_table[crc ^ byte];
        return crc;
    }

    /** The CRC-16 of one byte followed by nothing: the byte times x^16, modulo the frame check's
        polynomial x^16 + x^15 + x^2 + 1. */
    constexpr std::array<std::uint16_t, 256> byte_times_x16 = [] {
        std::array<std::uint16_t, 256> table {};
        for (unsigned byte = 0; byte < 256; ++byte)
        {
            auto crc = static_cast<std::uint16_t> (byte << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
            table[byte] = crc;
        }
        return table;
    }();

    /** `power` times x^8, modulo the polynomial. */
    constexpr std::uint16_t times_x8 (std::uint16_t power) noexcept
    {
        return static_cast<std::uint16_t> ((power << 8) ^ byte_times_x16[power >> 8]);
    }

    /** `byte` times `power`, modulo the polynomial. */
    constexpr std::uint16_t times (unsigned char byte, std::uint16_t power) noexcept
    {
        std::uint32_t product = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (((byte >> bit) & 1) != 0)
                product ^= std::uint32_t { power } << bit;
        return static_cast<std::uint16_t> ((product & 0xFFFF) ^ byte_times_x16[product >> 16]);
    }

    /** What one frame header says. */
    struct FrameHeader
    {
        bool variable = false;      ///< the number is a sample number, not a frame number
        std::uint64_t number = 0;
        std::uint64_t block_frames = 0;
    };

    /** The frame header at the start of `at`, when its fields are allowed and its CRC-8 agrees. */
    std::optional<FrameHeader> frame_header (std::span<const unsigned char> at)
    {
        if (at.size() < 6 || at[0] != 0xFF || (at[1] & 0xFE) != 0xF8)
            return std::nullopt;
        const unsigned block_code = at[2] >> 4;
        const unsigned rate_code = at[2] & 0x0F;
        const unsigned channel_code = at[3] >> 4;
        if (block_code == 0 || rate_code == 15 || channel_code > 10 || ((at[3] >> 1) & 7) == 3 || (at[3] & 1) != 0)
            return std::nullopt;

        FrameHeader header;
        header.variable = (at[1] & 1) != 0;
        // The number is coded as UTF-8 is, stretched to 36 bits in up to 7 bytes.
        std::size_t length = 1;
        std::uint64_t number = at[4];
        if ((at[4] & 0x80) != 0)
        {
            unsigned mask = 0x40;
            while ((at[4] & mask) != 0 && length < 7)
            {
                ++length;
                mask >>= 1;
            }
            if (length == 1 || (length == 7 && at[4] != 0xFE))
                return std::nullopt;
            number = length == 7 ? 0 : at[4] & (mask - 1);
        }
        std::size_t p = 5;
        for (std::size_t k = 1; k < length; ++k, ++p)
        {
            if (p >= at.size() || (at[p] & 0xC0) != 0x80)
                return std::nullopt;
            number = number << 6 | (at[p] & 0x3F);
        }
        header.number = number;

        const std::size_t block_extra = block_code == 6 ? 1 : block_code == 7 ? 2 : 0;
        const std::size_t rate_extra = rate_code == 12 ? 1 : rate_code == 13 || rate_code == 14 ? 2 : 0;
        if (at.size() < p + block_extra + rate_extra + 1)
            return std::nullopt;
        if (block_code == 1)
            header.block_frames = 192;
        else if (block_code <= 5)
            header.block_frames = 576u << (block_code - 2);
        else if (block_code == 6)
            header.block_frames = std::uint64_t { at[p] } + 1;
        else if (block_code == 7)
            header.block_frames = (std::uint64_t { at[p] } << 8 | at[p + 1]) + 1;
        else
            header.block_frames = 256u << (block_code - 8);
        p += block_extra + rate_extra;
        if (crc8 (at.first (p)) != at[p])
            return std::nullopt;
        return header;
    }
} // namespace

FlacTail measure_flac_tail (AudioBytes& bytes, std::uint64_t base)
{
    FlacTail result;
    // "fLaC", the metadata block header, then the block and frame sizes of the stream information.
    std::vector<unsigned char> info_bytes;
    const auto info = bytes.view (base, 18, info_bytes);
    result.bytes_read = info.size();
    if (info.size() < 18 || (info[4] & 0x7F) != 0 || bytes.size() <= base)
        return result;
    const std::uint64_t fixed_block = std::uint64_t { info[10] } << 8 | info[11];
    const std::uint64_t largest_frame = std::uint64_t { info[15] } << 16 | std::uint64_t { info[16] } << 8 | info[17];

    const std::uint64_t stream_bytes = bytes.size() - base;
    const std::uint64_t tail_bytes = std::min (stream_bytes, largest_frame != 0 ? largest_frame + 64 : default_tail_bytes);
    std::vector<unsigned char> tail_copy;
    const auto tail = bytes.view (bytes.size() - tail_bytes, static_cast<std::size_t> (tail_bytes), tail_copy);
    bytes.throw_if_failed();
    result.bytes_read += tail.size();
    if (tail.size() < 8)
        return result;

    const auto frames_to_end = [&] (const FrameHeader& header) -> std::optional<std::uint64_t> {
        if (! header.variable && fixed_block == 0)
            return std::nullopt;
        std::uint64_t first = header.number;
        if (! header.variable && __builtin_mul_overflow (header.number, fixed_block, &first))
            return std::nullopt;
        return first + header.block_frames;
    };

    // The frame check of a frame that ends the stream covers everything from its header to the
    // last two bytes, which hold it. Going back from the end, the check of the bytes from each
    // position on follows from the one after it (a CRC is linear: the new byte enters times
    // x^(8k + 16) for the k bytes after it), so every candidate header is checked against the
    // end of the stream at the cost of one byte.
    const std::size_t checked_end = tail.size() - 2;
    const auto stored_check = static_cast<std::uint16_t> (tail[checked_end] << 8 | tail[checked_end + 1]);
    std::uint16_t check_from_here = 0;
    std::uint16_t power = byte_times_x16[1];

    // Where no frame check agrees (bytes after the last frame, a tag), the header nearest the end
    // that a header before it runs into is taken: the headers nearest the end are kept, each with
    // the sample it starts at, for a bounded look-up.
    struct Candidate
    {
        std::uint64_t first = 0;
        std::uint64_t frames = 0;
        bool continued = false;
    };
    std::array<Candidate, most_fallback_candidates> candidates {};
    std::size_t candidate_count = 0;
    std::optional<std::uint64_t> last_looked_up;

    for (std::size_t at = checked_end; at-- > 0;)
    {
        check_from_here ^= times (tail[at], power);
        power = times_x8 (power);
        ++result.bytes_checked;
        if (tail[at] != 0xFF || (tail[at + 1] & 0xFE) != 0xF8)
            continue;
        const auto header_bytes = tail.subspan (at, std::min<std::size_t> (tail.size() - at, longest_frame_header));
        result.bytes_checked += header_bytes.size();
        const auto header = frame_header (header_bytes);
        if (! header)
            continue;
        const auto frames = frames_to_end (*header);
        if (! frames)
            continue;
        if (check_from_here == stored_check)
        {
            result.frames = frames;
            result.verified = true;
            return result;
        }
        // A header ending where the last one looked up ends would find the same.
        if (*frames != last_looked_up)
        {
            last_looked_up = *frames;
            result.bytes_checked += candidate_count;
            for (std::size_t k = 0; k < candidate_count; ++k)
                candidates[k].continued = candidates[k].continued || candidates[k].first == *frames;
        }
        if (candidate_count < candidates.size())
            candidates[candidate_count++] = { *frames - header->block_frames, *frames, false };
    }
    for (std::size_t k = 0; k < candidate_count; ++k)
        if (candidates[k].continued)
        {
            result.frames = candidates[k].frames;
            result.verified = true;
            return result;
        }
    if (candidate_count > 0)
        result.frames = candidates[0].frames;
    return result;
}

std::optional<std::uint64_t> flac_frames_from_last_frame (AudioBytes& bytes, std::uint64_t base)
{
    return measure_flac_tail (bytes, base).frames;
}

} // namespace velmora
