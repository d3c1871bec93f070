#include "core/audio/flac_length.h"

#include <algorithm>
#include <span>
#include <vector>

namespace velmora
{

namespace
{
    // Where no largest frame size is given: an uncompressed block of 65535 frames of eight
    // 32-bit channels is 2 MB.
    constexpr std::uint64_t default_tail_bytes = std::uint64_t { 4 } << 20;

    std::uint8_t crc8 (std::span<const unsigned char> bytes) noexcept
    {
        std::uint8_t crc = 0;
        for (const unsigned char byte : bytes)
        {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint8_t> ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    }

    std::uint16_t crc16 (std::span<const unsigned char> bytes) noexcept
    {
        std::uint16_t crc = 0;
        for (const unsigned char byte : bytes)
        {
            crc = static_cast<std::uint16_t> (crc ^ (byte << 8));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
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

std::optional<std::uint64_t> flac_frames_from_last_frame (AudioBytes& bytes, std::uint64_t base)
{
    // "fLaC", the metadata block header, then the block and frame sizes of the stream information.
    std::vector<unsigned char> info_bytes;
    const auto info = bytes.view (base, 18, info_bytes);
    if (info.size() < 18 || (info[4] & 0x7F) != 0 || bytes.size() <= base)
        return std::nullopt;
    const std::uint64_t fixed_block = std::uint64_t { info[10] } << 8 | info[11];
    const std::uint64_t largest_frame = std::uint64_t { info[15] } << 16 | std::uint64_t { info[16] } << 8 | info[17];

    const std::uint64_t stream_bytes = bytes.size() - base;
    const std::uint64_t tail_bytes = std::min (stream_bytes, largest_frame != 0 ? largest_frame + 64 : default_tail_bytes);
    std::vector<unsigned char> tail_copy;
    const auto tail = bytes.view (bytes.size() - tail_bytes, static_cast<std::size_t> (tail_bytes), tail_copy);
    bytes.throw_if_failed();
    if (tail.size() < 8)
        return std::nullopt;

    const auto frames_to_end = [&] (const FrameHeader& header) -> std::optional<std::uint64_t> {
        if (! header.variable && fixed_block == 0)
            return std::nullopt;
        std::uint64_t first = header.number;
        if (! header.variable && __builtin_mul_overflow (header.number, fixed_block, &first))
            return std::nullopt;
        return first + header.block_frames;
    };

    std::optional<std::uint64_t> nearest_header;
    const std::uint16_t stored_check = static_cast<std::uint16_t> (tail[tail.size() - 2] << 8 | tail[tail.size() - 1]);
    for (std::size_t at = tail.size() - 2; at-- > 0;)
    {
        if (tail[at] != 0xFF || (tail[at + 1] & 0xFE) != 0xF8)
            continue;
        const auto header = frame_header (tail.subspan (at));
        if (! header)
            continue;
        const auto frames = frames_to_end (*header);
        if (! frames)
            continue;
        if (crc16 (tail.subspan (at, tail.size() - 2 - at)) == stored_check)
            return frames;
        if (! nearest_header)
            nearest_header = frames;
    }
    return nearest_header;
}

} // namespace velmora
