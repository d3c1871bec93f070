/*
 * Cuts a beat list into segments and gathers per-beat data for each. make_bar_segments copies the
 * matching slices of times and downbeat scores, then may add accents from the low view and onset
 * profiles from the full view. Accents take two steps: accent_strength finds the strongest code
 * near a beat, then zscores rescales the segment's strengths. The helpers share no state.
 */
#include "core/beats/bar_segments.h"

#include "core/decoder/onset_codes.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
// onset_profile also divides by a literal 12.0, so the two must change together.
constexpr int profile_steps = 12;

// Frame bounds are clamped to the view right after, so saturating here changes nothing real.
std::int64_t to_frame (double x) noexcept
{
    constexpr double limit = 4.0e18;
    // The negated test also catches NaN, which becomes the lower limit; casting NaN to an integer
    // is undefined.
    if (! (x > -limit))
        return static_cast<std::int64_t> (-limit);
    if (! (x < limit))
        return static_cast<std::int64_t> (limit);
    return static_cast<std::int64_t> (x);
}

std::int64_t accent_strength (double x, const OnsetCodes& view, const DecoderParams& params)
{
    if (view.hop <= 0 || view.rate <= 0 || view.codes == nullptr)
        return 0;
    const double frame_rate = static_cast<double> (view.rate) / static_cast<double> (view.hop);
    // Rounding inwards keeps only frames inside the window: at 100 frames per second, x = 1.0 and
    // snap_win = 0.0625, the bounds 93.75 and 106.25 become 94 and 106. A window with no frame
    // gives strength 0.
    const auto lo = std::max<std::int64_t> (0, to_frame (std::ceil ((x - params.snap_win) * frame_rate)));
    const auto hi = std::min<std::int64_t> (to_frame (std::floor ((x + params.snap_win) * frame_rate)), view.count - 1);
    std::int64_t strength = 0;
    for (auto k = lo; k <= hi; ++k)
        strength = std::max<std::int64_t> (strength, view.codes[static_cast<std::size_t> (k)]);
    return strength;
}

std::vector<std::int32_t> onset_profile (double x, double interval, const OnsetCodes& view)
{
    std::vector<std::int32_t> profile (profile_steps, 0);
    if (view.count <= 0 || view.hop <= 0 || view.rate <= 0 || view.codes == nullptr)
        return profile;
    const double rate = static_cast<double> (view.rate);
    const double hop = static_cast<double> (view.hop);
    for (int k = 0; k < profile_steps; ++k)
    {
        // Sample k lies k twelfths of the interval after the beat: with interval 0.6, k = 3 reads
        // 0.15 s after x.
        std::int64_t frame = py_round (rate * ((static_cast<double> (k) * interval) / 12.0 + x) / hop);
        if (frame < 1)
            frame = 0;
        // Positions outside the view repeat its first or last code, so the profile keeps its
        // length at the edges.
        if (frame > view.count - 1)
            frame = view.count - 1;
        profile[static_cast<std::size_t> (k)] = view.codes[static_cast<std::size_t> (frame)];
    }
    return profile;
}
} // namespace

std::vector<double> zscores (std::span<const std::int64_t> values)
{
    const auto n = static_cast<std::int64_t> (values.size());
    std::vector<double> scores (values.size(), 0.0);
    if (n == 0)
        return scores;

    WideSum total;
    for (const auto v : values)
        total.add (v);
    const double mean = py_true_divide (total.value(), n);

    std::vector<double> squares;
    squares.reserve (values.size());
    for (const auto v : values)
    {
        const double d = static_cast<double> (v) - mean;
        squares.push_back (d * d);
    }
    // Divides by n, not n - 1: values 2 and 4 have variance 1 and score -1 and 1.
    const double variance = py_fsum (squares) / static_cast<double> (n);
    if (! (variance > 0.0))
        return scores;

    const double deviation = py_sqrt (variance);
    for (std::size_t i = 0; i < values.size(); ++i)
        scores[i] = (static_cast<double> (values[i]) - mean) / deviation;
    return scores;
}

std::vector<BarSegment> make_bar_segments (std::span<const double> times, std::span<const std::int64_t> segment_starts,
                                           const DownbeatScores& scores, const DecoderParams& params,
                                           const OnsetCodes* low, const OnsetCodes* full)
{
    std::vector<BarSegment> segments;
    const auto beat_count = static_cast<std::int64_t> (times.size());

    for (std::size_t s = 0; s < segment_starts.size(); ++s)
    {
        const std::int64_t f = segment_starts[s];
        // The end is exclusive: starts 0 and 5 with 8 beats give beats 0 to 4 and 5 to 7. Starts
        // must ascend within the beat count, and the score lists must be at least as long as
        // times, because the slices are not bounds-checked.
        const std::int64_t e = s + 1 < segment_starts.size() ? segment_starts[s + 1] : beat_count;
        const auto from = static_cast<std::size_t> (f);
        const auto to = static_cast<std::size_t> (e);

        BarSegment segment;
        segment.first = f;
        segment.times.assign (times.begin() + f, times.begin() + e);
        segment.LD1.assign (scores.LD1.begin() + f, scores.LD1.begin() + e);
        segment.LD0.assign (scores.LD0.begin() + f, scores.LD0.begin() + e);
        segment.evidence.assign (scores.evidence.begin() + f, scores.evidence.begin() + e);

        if (params.alpha != 0.0 && low != nullptr)
        {
            std::vector<std::int64_t> strengths;
            for (auto i = from; i < to; ++i)
                strengths.push_back (accent_strength (times[i], *low, params));
            // Standardised over this segment alone, so strengths in other segments have no effect.
            segment.accents = zscores (strengths);
        }

        if (params.beta != 0.0 && full != nullptr)
        {
            const auto& t = segment.times;
            for (std::size_t i = 0; i < t.size(); ++i)
            {
                double interval = 0.0;
                // The last beat has no successor and borrows the interval before it. A lone beat
                // keeps 0, so its samples all read one frame.
                if (i + 1 < t.size())
                    interval = t[i + 1] - t[i];
                else if (i > 0)
                    interval = t[i] - t[i - 1];
                segment.onset_profiles.push_back (onset_profile (t[i], interval, *full));
            }
        }
        segments.push_back (std::move (segment));
    }
    return segments;
}

} // namespace velmora
