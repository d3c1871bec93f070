#include "core/export/ltc_signal.h"

#include "core/export/export_error.h"
#include "core/numbers/reference_numbers.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <numbers>

namespace velmora
{
namespace
{

constexpr int ltc_rate_count = 5;
constexpr int rate_25 = 1;
constexpr int rate_29_97_drop = 2;

/** floor (a / b) for b > 0. */
std::int64_t floor_div (std::int64_t a, std::int64_t b) noexcept
{
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

void put_bcd (LtcBits& bits, int at, std::int64_t value, int width)
{
    for (int b = 0; b < width; ++b)
        bits[static_cast<std::size_t> (at + b)] = static_cast<std::uint8_t> ((value >> b) & 1);
}

} // namespace

bool is_timecode_rate (int rate_index) noexcept
{
    return rate_index >= 0 && rate_index < ltc_rate_count;
}

void check_ltc_rate (int rate_index)
{
    if (! is_timecode_rate (rate_index))
        throw ExportError ("Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not at "
                           + frame_rate_name (rate_index) + ".");
}

std::int64_t timecode_frames_per_day (int rate_index)
{
    const FrameRate& rate = frame_rate_info (rate_index);
    return rate.drop ? 2'589'408 : std::int64_t { rate.nominal } * 86'400;
}

Timecode timecode_of_day_frame (std::int64_t frame, int rate_index)
{
    check_ltc_rate (rate_index);
    return frames_to_timecode (py_mod (frame, timecode_frames_per_day (rate_index)), rate_index);
}

LtcBits ltc_frame_bits (const Timecode& timecode, int rate_index)
{
    check_ltc_rate (rate_index);
    const FrameRate& rate = frame_rate_info (rate_index);
    const bool skipped = rate.drop && timecode.seconds == 0 && timecode.frames < 2 && timecode.minutes % 10 != 0;
    if (timecode.negative || timecode.hours < 0 || timecode.hours > 23 || timecode.minutes < 0 || timecode.minutes > 59
        || timecode.seconds < 0 || timecode.seconds > 59 || timecode.frames < 0 || timecode.frames >= rate.nominal || skipped)
        throw ExportError ("The timecode " + format_timecode (timecode, rate_index) + " cannot be sent as LTC.");

    LtcBits bits {};
    put_bcd (bits, 0, timecode.frames % 10, 4);
    put_bcd (bits, 8, timecode.frames / 10, 2);
    bits[10] = rate_index == rate_29_97_drop ? 1 : 0;
    put_bcd (bits, 16, timecode.seconds % 10, 4);
    put_bcd (bits, 24, timecode.seconds / 10, 3);
    put_bcd (bits, 32, timecode.minutes % 10, 4);
    put_bcd (bits, 40, timecode.minutes / 10, 3);
    put_bcd (bits, 48, timecode.hours % 10, 4);
    put_bcd (bits, 56, timecode.hours / 10, 2);
    for (int b = 66; b <= 77; ++b)
        bits[static_cast<std::size_t> (b)] = 1;
    bits[79] = 1;

    int ones = 0;
    for (const std::uint8_t bit : bits)
        ones += bit;
    bits[rate_index == rate_25 ? 59 : 27] = static_cast<std::uint8_t> (ones % 2);
    return bits;
}

LtcGenerator::LtcGenerator (int rate_index_, std::uint32_t sample_rate_hz_, std::int64_t start_frame_,
                            std::int64_t preroll_samples_, double amplitude_, double rise_seconds)
    : rate_index (rate_index_),
      sample_rate_hz (sample_rate_hz_),
      start_frame (start_frame_),
      preroll_samples (preroll_samples_),
      amplitude (amplitude_)
{
    check_ltc_rate (rate_index);
    if (sample_rate_hz_ < 8000)
        throw ExportError ("Timecode audio needs a sample rate of at least 8 kHz.");
    const FrameRate& rate = frame_rate_info (rate_index);
    numerator = rate.numerator;
    denominator = rate.denominator;
    // The raised cosine spends this share of its width between 10 % and 90 %.
    const double rise_share = (std::acos (-0.8) - std::acos (0.8)) / std::numbers::pi;
    const double half_bits_per_second = static_cast<double> (numerator) / static_cast<double> (denominator) * 160.0;
    edge_half_width = std::min (rise_seconds / rise_share * 0.5 * half_bits_per_second, 0.45);

    const std::int64_t r = sample_rate_hz * denominator;
    remainder_step = std::gcd (numerator * 160, r);
    if (const std::int64_t places = r / remainder_step; places <= max_shape_places)
    {
        shapes.assign (static_cast<std::size_t> (places), std::numeric_limits<double>::quiet_NaN());
        edge_samples.assign (static_cast<std::size_t> (places) * 8, std::numeric_limits<float>::quiet_NaN());
    }

    // Where in a half-bit the edges lie, as remainders: the share grows with the remainder, so
    // "share < o" holds below one remainder and "1 - share < o" from another on.
    const auto first_where = [r] (auto&& holds) {
        std::int64_t low = 0;
        std::int64_t high = r;
        while (low < high)
        {
            const std::int64_t mid = low + (high - low) / 2;
            if (holds (mid))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    const double o = edge_half_width;
    rise_end = first_where ([&] (std::int64_t k) { return ! (share_of (k) < o); });
    fall_start = first_where ([&] (std::int64_t k) { return 1.0 - share_of (k) < o; });
}

double LtcGenerator::share_of (std::int64_t remainder) const noexcept
{
    return static_cast<double> (remainder) / static_cast<double> (sample_rate_hz * denominator);
}

std::int64_t LtcGenerator::frame_at (std::int64_t sample_index) const noexcept
{
    return floor_div ((sample_index - preroll_samples) * numerator, sample_rate_hz * denominator) + start_frame;
}

void LtcGenerator::cache_frame (std::int64_t frame)
{
    const LtcBits bits = ltc_frame_bits (timecode_of_day_frame (frame, rate_index), rate_index);
    double level = -1.0;
    for (std::size_t i = 0; i < 160; ++i)
    {
        // Every bit starts with a transition; a 1 has a second one in its middle.
        transitions[i] = i % 2 == 0 || bits[i / 2] == 1;
        if (transitions[i])
            level = -level;
        levels[i] = level;
        plain[i] = static_cast<float> (level * amplitude);
    }
    cached_frame = frame;
    cached = true;
}

float LtcGenerator::sample (std::int64_t sample_index)
{
    const std::int64_t q = (sample_index - preroll_samples) * numerator * 160;
    const std::int64_t r = sample_rate_hz * denominator;
    const std::int64_t h = floor_div (q, r);
    const std::int64_t l = floor_div (h, 160);
    const std::int64_t remainder = q - r * h;
    return level_at (l + start_frame, static_cast<std::size_t> (h - 160 * l), remainder, remainder / remainder_step);
}

float LtcGenerator::level_at (std::int64_t frame, std::size_t p, std::int64_t remainder, std::int64_t place)
{
    if (! cached || frame != cached_frame)
        cache_frame (frame);

    const double m = levels[p];
    double value = m;
    if (remainder < rise_end && transitions[p])
    {
        // Every frame ends low, so the edge into half-bit 0 always rises from -1.
        const double u = p == 0 ? -1.0 : levels[p - 1];
        value = u + (m - u) * edge_shape (remainder, place);
    }
    else if (remainder >= fall_start)
    {
        const double v = p == 159 ? 1.0 : (transitions[p + 1] ? levels[p + 1] : m);
        value = m + (v - m) * edge_shape (remainder, place);
    }
    return static_cast<float> (value * amplitude);
}

double LtcGenerator::edge_shape (std::int64_t remainder, std::int64_t place)
{
    // A half-bit's edges fall on the same few places within it again and again, so each shape
    // is worked out once; a rate whose places never repeat soon is worked out every time.
    const auto shape = [this, remainder] {
        const double g = share_of (remainder);
        const double o = edge_half_width;
        return g < o ? 0.5 - 0.5 * std::cos ((g / (2.0 * o) + 0.5) * std::numbers::pi)
                     : 0.5 - 0.5 * std::cos ((0.5 - (1.0 - g) / (2.0 * o)) * std::numbers::pi);
    };
    if (shapes.empty())
        return shape();
    double& known = shapes[static_cast<std::size_t> (place)];
    if (std::isnan (known))
        known = shape();
    return known;
}

float LtcGenerator::edge_sample (std::int64_t frame, std::size_t p, std::int64_t remainder, std::int64_t place)
{
    // What level_at gives depends on the place and on three things of the half-bit: its level,
    // whether it begins with a transition and whether the level it falls to differs from its own.
    const double m = levels[p];
    const bool falls = (p == 159 ? 1.0 : (transitions[p + 1] ? levels[p + 1] : m)) != m;
    const auto which = static_cast<std::size_t> (place) * 8 + (m > 0.0 ? 4 : 0) + (transitions[p] ? 2 : 0) + (falls ? 1 : 0);
    float& known = edge_samples[which];
    if (std::isnan (known))
        known = level_at (frame, p, remainder, place);
    return known;
}

void LtcGenerator::fill (std::int64_t first, std::span<float> out)
{
    // sample() for every place, with the division by the rate carried from one sample to the
    // next: a half-bit is longer than a sample, so the remainder passes r at most once a step.
    const std::int64_t r = sample_rate_hz * denominator;
    const std::int64_t step = numerator * 160;
    const std::int64_t q = (first - preroll_samples) * step;
    const std::int64_t h = floor_div (q, r);
    const std::int64_t l = floor_div (h, 160);
    auto p = static_cast<std::size_t> (h - 160 * l);
    std::int64_t remainder = q - r * h;
    std::int64_t place = remainder / remainder_step;
    const std::int64_t place_step = step / remainder_step;
    const std::int64_t places = r / remainder_step;
    std::int64_t frame = l + start_frame;
    for (float& x : out)
    {
        if (! cached || frame != cached_frame)
            cache_frame (frame);
        // Between its edges a half-bit holds its level; on an edge the sample is one of the few
        // an edge of that place can have, kept once worked out.
        if (remainder >= rise_end && remainder < fall_start)
            x = plain[p];
        else if (edge_samples.empty())
            x = level_at (frame, p, remainder, place);
        else
            x = edge_sample (frame, p, remainder, place);
        remainder += step;
        place += place_step;
        if (remainder >= r)
        {
            remainder -= r;
            place -= places;
            if (++p == 160)
            {
                p = 0;
                ++frame;
            }
        }
    }
}

std::string two_digit_text (std::int64_t value)
{
    const std::string digits = std::to_string (value);
    return value >= 0 && value < 10 ? "0" + digits : digits;
}

} // namespace velmora
