#pragma once

// Linear timecode (SMPTE 12M LTC): the 80 bits of a frame and the biphase-mark signal made of
// them, sample by sample, with raised-cosine edges.

#include "core/time/timecode.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora
{

/** Whether the frame-rate index is one LTC runs at: 24, 25, 29.97 DF, 29.97 NDF or 30 fps. */
[[nodiscard]] bool is_timecode_rate (int rate_index) noexcept;

/** @throws ExportError "Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not
            at <rate name>." for any other rate. */
void check_ltc_rate (int rate_index);

/** The frames of a day: 2589408 at 29.97 DF, else nominal frames per second x 86400.
    @throws std::out_of_range for an index that is not 0 to 6. */
[[nodiscard]] std::int64_t timecode_frames_per_day (int rate_index);

/** The timecode of a frame number taken modulo a day, floored (-1 is the day's last frame).
    @throws ExportError for a rate LTC does not run at. */
[[nodiscard]] Timecode timecode_of_day_frame (std::int64_t frame, int rate_index);

/** One LTC frame, bit 0 sent first. */
using LtcBits = std::array<std::uint8_t, 80>;

/** The 80 bits of a frame: BCD time fields, the drop-frame flag at 29.97 DF, the polarity bit
    (27, or 59 at 25 fps) that makes the count of ones even, and the sync word.
    @throws ExportError "The timecode <text> cannot be sent as LTC." for a negative timecode,
            fields out of range, or a label that drop-frame counting skips; ExportError for a
            rate LTC does not run at. */
[[nodiscard]] LtcBits ltc_frame_bits (const Timecode& timecode, int rate_index);

/** Makes the LTC signal of a file whose sample `preroll_samples` is where frame `start_frame`
    begins. Keeps one frame's bits cached, so it belongs to one thread. */
class LtcGenerator
{
public:
    /** @throws ExportError for a rate LTC does not run at, or "Timecode audio needs a sample rate
                of at least 8 kHz." */
    LtcGenerator (int rate_index, std::uint32_t sample_rate_hz, std::int64_t start_frame, std::int64_t preroll_samples,
                  double amplitude, double rise_seconds);

    /** The frame number (not wrapped at a day) that the sample lies in. */
    [[nodiscard]] std::int64_t frame_at (std::int64_t sample) const noexcept;

    /** The signal at a sample, times the amplitude. @throws ExportError as ltc_frame_bits */
    [[nodiscard]] float sample (std::int64_t sample);

    /** sample() for first, first + 1, ... into every place of `out`. */
    void fill (std::int64_t first, std::span<float> out);

private:
    int rate_index;
    std::int64_t sample_rate_hz;
    std::int64_t start_frame;
    std::int64_t preroll_samples;
    double amplitude;
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;
    double edge_half_width = 0.0; ///< half-bit periods, at most 0.45

    std::int64_t cached_frame = 0;
    bool cached = false;
    std::array<double, 160> levels {};
    std::array<bool, 160> transitions {};
    std::array<float, 160> plain {};  ///< each half-bit's level times the amplitude, as written

    static constexpr std::int64_t max_shape_places = std::int64_t { 1 } << 18;
    std::int64_t remainder_step = 1;  ///< every remainder of a place in a half-bit is a multiple
    std::vector<double> shapes;       ///< edge shapes by remainder / remainder_step; NaN: not yet
    std::vector<float> edge_samples;  ///< level_at by place and half-bit kind (edge_sample); NaN: not yet
    std::int64_t rise_end = 0;        ///< below it a place lies on the edge into its half-bit
    std::int64_t fall_start = 0;      ///< from it on a place lies on the edge out of it

    void cache_frame (std::int64_t frame);
    /** The signal at half-bit p of the frame, `remainder` / (rate x denominator) into it;
        `place` is the remainder / remainder_step. */
    [[nodiscard]] float level_at (std::int64_t frame, std::size_t p, std::int64_t remainder, std::int64_t place);
    [[nodiscard]] double edge_shape (std::int64_t remainder, std::int64_t place);
    /** level_at for a place on an edge, worked out once for each kind of half-bit. */
    [[nodiscard]] float edge_sample (std::int64_t frame, std::size_t p, std::int64_t remainder, std::int64_t place);
    /** How far into its half-bit a place of this remainder lies, 0 to 1. */
    [[nodiscard]] double share_of (std::int64_t remainder) const noexcept;
};

/** The decimal text of a whole number with a "0" in front below 10: "07", "12". */
[[nodiscard]] std::string two_digit_text (std::int64_t value);

} // namespace velmora
