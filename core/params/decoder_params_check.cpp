/*
 * Validates a decoder parameter set, works out the lowest document version that can hold it, and
 * converts three values to Q16. check() gathers failures in one list, beat-stage tests first and
 * the bar-stage tests of check_full only for a "full" set, then throws them together.
 * required_version() tests for values that differ from their defaults, newest version first, using
 * key prefixes from the params_fields() table where a version adds a whole group of fields. None
 * of these methods changes the set.
 */
#include "core/params/decoder_params.h"

#include "core/numbers/reference_numbers.h"
#include "core/params/params_fields.h"

#include <algorithm>

namespace velmora
{

namespace
{
    constexpr std::size_t table_size = 256;

    // Tests the length only, not the entries. It is a template because PB holds doubles while the
    // other tables hold 64-bit integers.
    template <typename T>
    void check_table (std::vector<std::string>& problems, const char* key, const std::vector<T>& table)
    {
        if (table.size() != table_size)
            problems.push_back ("the table " + std::string (key) + " has " + std::to_string (table.size())
                                + " entries, not 256");
    }

    bool is_switch (std::int64_t v) { return v == 0 || v == 1; }

    // Appends to the caller's list instead of throwing, so bar-stage problems join those already
    // found. Each test states what must hold, so a NaN, which fails every ordered comparison, is
    // reported as well.
    void check_full (const DecoderParams& p, std::vector<std::string>& problems)
    {
        const auto unless = [&problems] (bool ok, std::string problem)
        {
            if (! ok)
                problems.push_back (std::move (problem));
        };

        check_table (problems, "LD1", p.LD1);
        check_table (problems, "LD0", p.LD0);
        unless (p.T_d > 0 && p.tau_B > 0, "T_d and tau_B must be positive");
        unless (p.rho > 0 && p.rho < 1, "rho must lie between 0 and 1");
        unless (p.W.size() == 13, "W has " + std::to_string (p.W.size()) + " entries, not 13 (W[0] to W[12])");
        unless (p.lambda_min > 0 && p.lambda_sw >= p.lambda_min,
                "lambda_min must be positive and lambda_sw at least lambda_min");
        unless (p.kappa_dom > 0 && p.kappa_dom <= 1, "kappa_dom must lie in (0, 1]");
        unless (p.lambda_isoB >= 0, "lambda_isoB must not be negative");
        unless (is_switch (p.conf_relative), "conf_relative must be 0 or 1");
        unless (is_switch (p.lone_bar_plain), "lone_bar_plain must be 0 or 1");
        unless (is_switch (p.regrid), "regrid must be 0 or 1");
        unless (is_switch (p.regrid_recheck), "regrid_recheck must be 0 or 1");
        unless (p.regrid_max >= 0, "regrid_max must not be negative (0: no limit)");
        unless (is_switch (p.relevel), "relevel must be 0 or 1");
        unless (p.relevel_min_seconds >= 0 && p.relevel_min_slow >= 1 && p.relevel_min_fast >= 1,
                "relevel_min_seconds must not be negative, and relevel_min_slow and relevel_min_fast must be at least 1");
        // The strict comparisons with 1 keep the two windows apart, while a window of a single
        // value is allowed. The defaults pass with 1.6 to 2.5 and 0.4 to 0.625.
        unless (1 < p.relevel_slow_min && p.relevel_slow_min <= p.relevel_slow_max
                    && 0 < p.relevel_fast_min && p.relevel_fast_min <= p.relevel_fast_max && p.relevel_fast_max < 1,
                "the slow window must lie above 1 and the fast window between 0 and 1, each from its smaller end to its larger");
        unless (p.relevel_max_std >= 0 && p.relevel_max_bpm_double > 0 && p.relevel_min_bpm_halve > 0,
                "relevel_max_std must not be negative, and relevel_max_bpm_double and relevel_min_bpm_halve must be positive");
        unless (p.relevel_max >= 0, "relevel_max must not be negative (0: no limit)");
        // An empty list passes, as all_of is true when there is nothing to test; the same holds
        // for sec_lengths below.
        unless (std::all_of (p.sec_kernels.begin(), p.sec_kernels.end(), [] (std::int64_t k) { return k >= 2 && k <= 64; }),
                "sec_kernels must hold half-widths from 2 to 64 bars");
        // The shift must stay strictly below the minimum length: with sec_min_bars 4, a sec_shift
        // of 3 passes and 4 fails.
        unless (p.sec_min_bars >= 1 && p.sec_peak_win >= 1 && p.sec_shift >= 0 && p.sec_shift < p.sec_min_bars,
                "sec_min_bars and sec_peak_win must be at least 1, and sec_shift from 0 to below sec_min_bars");
        unless (std::all_of (p.sec_lengths.begin(), p.sec_lengths.end(), [] (std::int64_t k) { return k >= 1; }),
                "sec_lengths must be whole numbers of bars from 1");
        // en_w_hits cannot carry the energy alone: weights of 0 for loud and bright fail even when
        // hits is 0.3.
        unless (p.en_w_loud >= 0 && p.en_w_hits >= 0 && p.en_w_bright >= 0 && p.en_w_loud + p.en_w_bright > 0,
                "the energy weights must not be negative, and en_w_loud and en_w_bright not both 0");
        unless (0 <= p.en_lo_pct && p.en_lo_pct < p.en_hi_pct && p.en_hi_pct <= 100,
                "en_lo_pct and en_hi_pct must be percentiles, the first below the second");
        unless (p.en_smooth_bars >= 0, "en_smooth_bars must not be negative");
        unless (p.en_min_loud > 0 && p.en_min_bright > 0 && p.en_min_hits > 0 && p.en_min_range > 0,
                "en_min_loud, en_min_bright, en_min_hits and en_min_range must be positive");
    }

    /** Whether any field whose key starts with one of the prefixes differs from the default set. */
    bool differs_from_default (const DecoderParams& p, std::initializer_list<std::string_view> prefixes)
    {
        // Built once, on the first call. Being static, it can be used in the lambda below without
        // a capture.
        static const DecoderParams defaults;
        for (const auto& field : params_fields())
        {
            const bool chosen = std::any_of (prefixes.begin(), prefixes.end(),
                                             [&field] (std::string_view prefix) { return field.key.starts_with (prefix); });
            if (! chosen)
                continue;
            // The variant holds member pointers of different types, and visit reads the same
            // member from both sets. Lists compare whole, so sec_lengths of 4, 8 differs from the
            // default 4, 8, 16; a NaN counts as different.
            const bool same = std::visit ([&p] (auto member) { return p.*member == defaults.*member; }, field.member);
            if (! same)
                return true;
        }
        return false;
    }
} // namespace

void DecoderParams::check() const
{
    std::vector<std::string> problems;
    check_table (problems, "PB", PB);
    check_table (problems, "UB", UB);
    check_table (problems, "SKW", SKW);
    // The negated form matters: with a NaN bound, zHi > zLo is false and the problem is reported,
    // whereas zHi <= zLo would let it through.
    if (! (zHi > zLo))
        problems.emplace_back ("zLo must be below zHi");
    if (! (I_min > 0 && I_max > I_min))
        problems.emplace_back ("I_min and I_max must be positive, I_min below I_max");
    if (! (T_b > 0))
        problems.emplace_back ("T_b must be positive");
    if (! (A_cap >= 2))
        problems.emplace_back ("A_cap must be at least 2");
    if (! (K_fill1 >= 2 && K_fill2 >= 2))
        problems.emplace_back ("K_fill1 and K_fill2 must be at least 2");
    if (! (n_ctx >= 4))
        problems.emplace_back ("n_ctx must be at least 4");
    if (! (kappa_c > 0))
        problems.emplace_back ("kappa_c must be positive");
    // An unknown kind is reported here and gets no bar-stage checks.
    if (decoder != "stage-a" && decoder != "full")
        problems.push_back ("the kind of set '" + decoder + "' is not known");
    if (decoder == "full")
        check_full (*this, problems);

    if (problems.empty())
        return;
    // Problems are joined with "; " and closed by one full stop, as in "DecoderParams 'x': first;
    // second."
    std::string message = "DecoderParams '" + paramsId + "': ";
    for (std::size_t i = 0; i < problems.size(); ++i)
        message += (i == 0 ? "" : "; ") + problems[i];
    throw ParamsError (message + ".");
}

// Each version carries the fields of those before it, so the newest must be tested first: a set
// with both relevel and conf_relative at 1 needs 7, and testing in rising order would stop at 3
// and lose relevel.
std::int64_t DecoderParams::required_version() const
{
    if (decoder != "full")
        return 1;
    if (differs_from_default (*this, { "relevel" }))
        return 7;
    // The regrid fields span two versions, so they are tested by name; a shared "regrid" prefix
    // could not tell 5 from 6.
    if (regrid_max != 0 || regrid_recheck != 0)
        return 6;
    if (regrid != 0)
        return 5;
    if (differs_from_default (*this, { "sec_", "en_", "nm_" }))
        return 4;
    if (conf_relative != 0 || lone_bar_plain != 0)
        return 3;
    // A full set never goes below 2, even with every default, because version 1 carries the beat
    // stage only.
    return 2;
}

// The default gamma of 1.0 gives 65536, and the default c_gap of 6.0 gives 393216.
std::int64_t DecoderParams::gamma_q16() const { return round_q16 (gamma); }
std::int64_t DecoderParams::c_gap_q16() const { return round_q16 (c_gap); }
std::int64_t DecoderParams::lambda_isoA_q16() const { return round_q16 (lambda_isoA); }

} // namespace velmora
