/*
 * Holds the table that ties each JSON key to a DecoderParams member and to the version that
 * introduced it, and computes a default list of bar weights. The JSON reader and writer both loop
 * over the table, so one row settles a field's key, its place in the document, its kind and the
 * versions that carry it. The weights are worked out separately and do not depend on the table.
 */
#include "core/params/params_fields.h"

#include "core/numbers/reference_numbers.h"

#include <array>

namespace velmora
{

// Returns 13 values: a leading 0.0, then one log weight for each of the 12 shares. Every share
// must stay above zero, since its logarithm is taken.
std::vector<double> default_bar_priors()
{
    // Meter shares before the bar-count odds of 0.75 / 0.25 are applied.
    constexpr std::array<double, 12> share { 0.01, 0.08, 0.15, 0.6, 0.04, 0.07, 0.04, 0.01, 0.01, 0.01, 0.01, 0.01 };
    // The leading entry shifts the shares by one, so the first share lands at index 1 and the 0.6,
    // fourth in the list, at index 4.
    std::vector<double> w { 0.0 };
    // Adding the logarithms multiplies each share by the odds, (1.0 - 0.25) / 0.25 = 3. The share
    // 0.6 thus becomes py_log (0.6) + py_log (3.0), the weight of 1.8.
    for (const double p : share)
        w.push_back (py_log (p) + py_log ((1.0 - 0.25) / 0.25));
    return w;
}

// The type of the member named in a row picks the ParamsMember alternative, and with it the
// conversion. Changing a member from double to std::int64_t would make the reader cut 2.5 to 2
// without any change here.
std::span<const ParamsField> params_fields()
{
    using P = DecoderParams;
    // Row order is the order of writing and decides which missing field is reported first. It does
    // not follow the versions: LD1 and LD0, since 2, stand after the rows since 7, so users must
    // test each row's since. A new field needs a new version number and a raised
    // newest_params_version. With an older number, existing documents of that version would be
    // refused because the field is missing; with a number above the newest, the reader would skip
    // the field every time.
    static const ParamsField fields[] = {
        { "paramsId", 1, &P::paramsId },
        { "zLo", 1, &P::zLo },
        { "zHi", 1, &P::zHi },
        { "T_b", 1, &P::T_b },
        { "p_min", 1, &P::p_min },
        { "p_strong", 1, &P::p_strong },
        { "z0", 1, &P::z0 },
        { "gamma", 1, &P::gamma },
        { "w_skip", 1, &P::w_skip },
        { "I_min", 1, &P::I_min },
        { "I_max", 1, &P::I_max },
        { "lambda_T", 1, &P::lambda_T },
        { "c_add", 1, &P::c_add },
        { "c_oct", 1, &P::c_oct },
        { "lambda_isoA", 1, &P::lambda_isoA },
        { "A_cap", 1, &P::A_cap },
        { "c_gap", 1, &P::c_gap },
        { "K_fill1", 1, &P::K_fill1 },
        { "K_fill2", 1, &P::K_fill2 },
        { "eps_fill", 1, &P::eps_fill },
        { "delta_merge", 1, &P::delta_merge },
        { "delta_pin", 1, &P::delta_pin },
        { "delta_ev", 1, &P::delta_ev },
        { "delta_c", 1, &P::delta_c },
        { "n_ctx", 1, &P::n_ctx },
        { "theta_iso", 1, &P::theta_iso },
        { "eps_br", 1, &P::eps_br },
        { "phi_br", 1, &P::phi_br },
        { "G_br", 1, &P::G_br },
        { "c_bridge", 1, &P::c_bridge },
        { "c_fill", 1, &P::c_fill },
        { "c_nosnap", 1, &P::c_nosnap },
        { "kappa_c", 1, &P::kappa_c },
        { "snap_win", 1, &P::snap_win },
        { "W_prom", 1, &P::W_prom },
        { "theta_snap", 1, &P::theta_snap },
        { "PB", 1, &P::PB },
        { "UB", 1, &P::UB },
        { "SKW", 1, &P::SKW },
        { "T_d", 2, &P::T_d },
        { "rho", 2, &P::rho },
        { "W", 2, &P::W },
        { "b_dom", 2, &P::b_dom },
        { "alpha", 2, &P::alpha },
        { "beta", 2, &P::beta },
        { "mu_rep", 2, &P::mu_rep },
        { "lambda_sw", 2, &P::lambda_sw },
        { "lambda_min", 2, &P::lambda_min },
        { "w_nov", 2, &P::w_nov },
        { "kappa_dom", 2, &P::kappa_dom },
        { "lambda_isoB", 2, &P::lambda_isoB },
        { "delta_cmp", 2, &P::delta_cmp },
        { "eps_dur", 2, &P::eps_dur },
        { "eps_tr", 2, &P::eps_tr },
        { "eta", 2, &P::eta },
        { "phi_sup", 2, &P::phi_sup },
        { "mu_sub", 2, &P::mu_sub },
        { "theta_sub", 2, &P::theta_sub },
        { "theta_acc", 2, &P::theta_acc },
        { "theta_grp", 2, &P::theta_grp },
        { "P_fast", 2, &P::P_fast },
        { "tau_B", 2, &P::tau_B },
        { "theta_flag", 2, &P::theta_flag },
        { "theta_stop", 2, &P::theta_stop },
        { "N_win", 2, &P::N_win },
        { "conf_relative", 3, &P::conf_relative },
        { "lone_bar_plain", 3, &P::lone_bar_plain },
        { "sec_kernels", 4, &P::sec_kernels },
        { "sec_peak", 4, &P::sec_peak },
        { "sec_contrast", 4, &P::sec_contrast },
        { "sec_peak_win", 4, &P::sec_peak_win },
        { "sec_min_bars", 4, &P::sec_min_bars },
        { "sec_lengths", 4, &P::sec_lengths },
        { "sec_len_bonus", 4, &P::sec_len_bonus },
        { "sec_shift", 4, &P::sec_shift },
        { "sec_cluster", 4, &P::sec_cluster },
        { "en_w_loud", 4, &P::en_w_loud },
        { "en_w_hits", 4, &P::en_w_hits },
        { "en_w_bright", 4, &P::en_w_bright },
        { "en_lo_pct", 4, &P::en_lo_pct },
        { "en_hi_pct", 4, &P::en_hi_pct },
        { "en_smooth_bars", 4, &P::en_smooth_bars },
        { "en_min_loud", 4, &P::en_min_loud },
        { "en_min_bright", 4, &P::en_min_bright },
        { "en_min_hits", 4, &P::en_min_hits },
        { "en_min_range", 4, &P::en_min_range },
        { "nm_quiet", 4, &P::nm_quiet },
        { "nm_high", 4, &P::nm_high },
        { "nm_jump", 4, &P::nm_jump },
        { "nm_rise", 4, &P::nm_rise },
        { "nm_drop_rise", 4, &P::nm_drop_rise },
        { "nm_drop_low", 4, &P::nm_drop_low },
        { "regrid", 5, &P::regrid },
        { "regrid_max", 6, &P::regrid_max },
        { "regrid_recheck", 6, &P::regrid_recheck },
        { "relevel", 7, &P::relevel },
        { "relevel_min_seconds", 7, &P::relevel_min_seconds },
        { "relevel_min_slow", 7, &P::relevel_min_slow },
        { "relevel_min_fast", 7, &P::relevel_min_fast },
        { "relevel_slow_min", 7, &P::relevel_slow_min },
        { "relevel_slow_max", 7, &P::relevel_slow_max },
        { "relevel_fast_min", 7, &P::relevel_fast_min },
        { "relevel_fast_max", 7, &P::relevel_fast_max },
        { "relevel_max_std", 7, &P::relevel_max_std },
        { "relevel_max_bpm_double", 7, &P::relevel_max_bpm_double },
        { "relevel_min_bpm_halve", 7, &P::relevel_min_bpm_halve },
        { "relevel_max", 7, &P::relevel_max },
        { "LD1", 2, &P::LD1 },
        { "LD0", 2, &P::LD0 },
    };
    // The array is static, so the span stays valid after the return and callers may keep it.
    return fields;
}

} // namespace velmora
