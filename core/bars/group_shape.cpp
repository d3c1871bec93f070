/*
 * Turns a group of bars with m beats each into a time signature with beat lengths, grouping and
 * feel. Evenly spaced beats get a regular signature, refined by the onset profile and the low-band
 * accents. Uneven beats, for m up to 7, are matched against patterns of twos and threes, and what
 * fits neither way becomes a plain shape flagged as free time. Both onset pointers may be null:
 * without the first the feel stays binary and unsure, without the second no accent grouping is
 * sought.
 */
#include "core/bars/bar_shape.h"

#include "core/bars/shape_rules.h"
#include "core/beats/bar_segments.h"
#include "core/bars/onset_window.h"
#include "core/decoder/onset_codes.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>

namespace velmora
{

namespace
{
    constexpr std::int32_t binary = 0, ternary = 1, swung = 2;

    struct Feel
    {
        std::int32_t subdiv = binary;
        bool sure = false;
    };

    /** The subdivision feel from the onset profile: strong thirds make ternary, a strong second
        third alone swung, a strong half binary; anything weaker is binary and unsure. */
    Feel feel_of (const std::array<double, 24>& p, const DecoderParams& params)
    {
        // The baseline is the median of bins 2 to 22. Bins 0, 1 and 23 surround the beat itself,
        // and its onset would raise the baseline.
        const double middle = py_median (std::vector<double> (p.begin() + 2, p.begin() + 23));
        // Each average spans three of the 24 bins: around 12 for the half, 8 for the first third
        // and 16 for the second.
        const double o = (p[11] + p[12] + p[13]) / 3.0 - middle;
        const double u = (p[7] + p[8] + p[9]) / 3.0 - middle;
        const double t = (p[15] + p[16] + p[17]) / 3.0 - middle;
        if (std::min (t, u) >= params.theta_sub && std::min (t, u) >= o * params.mu_sub)
            return { ternary, true };
        // The first third must stay below half of the second: t = 0.6 passes with u = 0.2, since
        // 0.3 > 0.2, but not with u = 0.4.
        if (t >= params.theta_sub && t >= o * params.mu_sub && 0.5 * t > u)
            return { swung, true };
        if (o >= params.theta_sub && o >= std::max (t, u) * params.mu_sub)
            return { binary, true };
        return { binary, false };
    }

    BarShape uniform_shape (std::int64_t num, std::int64_t den, std::int64_t beats, std::int64_t length, Feel feel)
    {
        BarShape shape;
        shape.num = num;
        shape.den = den;
        shape.beatLengths.assign (static_cast<std::size_t> (std::max<std::int64_t> (beats, 0)), length);
        shape.subdiv = feel.subdiv;
        shape.sigConf = feel.sure;
        return shape;
    }

    BarShape steady_shape (const BarSegment& segment, const std::vector<std::int64_t>& starts, std::int64_t m,
                           const std::vector<BeatRange>& ranges, const std::vector<double>& flat, const DecoderParams& params,
                           const OnsetCodes* full, const OnsetCodes* low)
    {
        Feel feel;
        if (full != nullptr && full->count >= 1)
            feel = feel_of (subdivision_profile (ranges, segment.times, *full), params);

        // These meters already count eighths, so they are settled before the ternary case, which
        // would turn 9 into 27/8. Only the sureness of the measured feel is kept.
        if (m == 9 || m == 12)
        {
            auto shape = uniform_shape (m, 8, m, 1, { binary, feel.sure });
            shape.grouping = std::vector<std::int64_t> (static_cast<std::size_t> (m / 3), 3);
            return shape;
        }
        // Each beat becomes three eighths, so m = 4 gives 12/8 with four beats of length 3.
        if (feel.subdiv == ternary)
            return uniform_shape (3 * m, 8, m, 3, feel);

        auto shape = uniform_shape (m, 4, m, 1, feel);
        if (m >= 5 && m <= 7)
        {
            const bool fast = ! flat.empty() && params.P_fast > py_median (flat);
            if (low != nullptr)
            {
                shape.grouping = accent_grouping (segment.times, starts, m, *low, params);
                if (! shape.grouping)
                    shape.sigConf = false;
            }
            // Fast bars of 5 or 7 move to eighths on speed alone, but 6 also needs a clear
            // grouping and otherwise stays 6/4. The grouping must therefore be decided first.
            if (fast && (m != 6 || shape.grouping))
                shape.den = 8;
        }
        return shape;
    }
} // namespace

BarShape group_shape (const BarSegment& segment, const std::vector<std::int64_t>& starts, std::int64_t m,
                      const DecoderParams& params, const OnsetCodes* full, const OnsetCodes* low)
{
    const auto ranges = bar_ranges (starts, m);
    const auto intervals = beat_intervals (ranges, segment.times);
    std::vector<double> flat;
    for (const auto& list : intervals)
        flat.insert (flat.end(), list.begin(), list.end());

    // A group too short to show any change between intervals also counts as steady and goes this
    // way.
    if (is_steady (intervals, params))
        return steady_shape (segment, starts, m, ranges, flat, params, full, low);

    if (m <= 7)
        if (const auto proportions = beat_proportions (segment.times, starts, m))
            if (const auto pattern = additive_pattern (*proportions, params))
            {
                BarShape shape;
                shape.num = 0;
                for (const auto length : pattern->lengths)
                    shape.num += length;
                shape.den = 8;
                shape.beatLengths = pattern->lengths;
                shape.grouping = pattern->lengths;
                shape.subdiv = binary;
                // The pattern has already passed the full threshold; confidence asks for at most
                // half that error.
                shape.sigConf = pattern->error <= params.theta_grp * 0.5;
                return shape;
            }

    auto shape = plain_shape (m);
    shape.flags = { "free-time" };
    return shape;
}

} // namespace velmora
