/*
 * Gives each beat time two Q16 log scores, one for being a downbeat and one against. A beat with a
 * peak close enough looks both up in tables, using the highest downbeat code around that peak; the
 * others share one fixed pair of priors. The table sizes are checked first, because an 8-bit code
 * can index any of 256 entries. The three result lists grow together and stay aligned with the
 * input times.
 */
#include "core/beats/downbeat_scores.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmora
{
namespace
{
constexpr std::int64_t downbeat_reach = 3;
constexpr std::size_t table_size = 256;

void require_table (const DecoderParams& params, const char* key, std::size_t size)
{
    if (size != table_size)
        throw ParamsError ("DecoderParams '" + params.paramsId + "': the table " + key + " has "
                           + std::to_string (size) + " entries, not 256, so it cannot score downbeats.");
}
} // namespace

DownbeatScores downbeat_scores (std::span<const double> times, std::span<const BeatPeak> peaks,
                                std::span<const std::uint8_t> downbeat_codes, const DecoderParams& params)
{
    require_table (params, "LD1", params.LD1.size());
    require_table (params, "LD0", params.LD0.size());

    // A rho of 0.25 gives ln 0.25 = -1.386, which is about -90852 in Q16. Both logarithms are
    // finite only when rho lies strictly between 0 and 1.
    const std::int64_t prior_yes = round_q16 (py_log (params.rho));
    const std::int64_t prior_no = round_q16 (py_log (1.0 - params.rho));
    const auto n = static_cast<std::int64_t> (downbeat_codes.size());

    DownbeatScores scores;
    for (const double x : times)
    {
        const auto nearest = nearest_peak (peaks, x);
        if (nearest && std::fabs (peaks[*nearest].time - x) <= params.delta_ev)
        {
            const std::int64_t f = peaks[*nearest].frame;
            std::size_t m = 0;
            // The window is clipped to the codes, so a peak at frame 1 reads frames 0 to 4. If no
            // frame is left, m stays 0 and entry 0 of each table is used.
            for (std::int64_t k = std::max<std::int64_t> (0, f - downbeat_reach); k <= std::min (f + downbeat_reach, n - 1); ++k)
                m = std::max<std::size_t> (m, downbeat_codes[static_cast<std::size_t> (k)]);
            scores.LD1.push_back (params.LD1[m]);
            scores.LD0.push_back (params.LD0[m]);
            scores.evidence.push_back (1);
        }
        else
        {
            scores.LD1.push_back (prior_yes);
            scores.LD0.push_back (prior_no);
            scores.evidence.push_back (0);
        }
    }
    return scores;
}

} // namespace velmora
