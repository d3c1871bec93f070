#pragma once

// The numbers that steer the beat and bar decoder. A set is a JSON document of the schema
// "velmora.decoder-params", versions 1 to 7; each version carries a fixed prefix of the
// fields below (in this order), and a field a document does not carry keeps its default.

#include "core/json/json.h"
#include "core/params/params_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** The log prior of a bar of m beats for m = 0 .. 12 that a set gets when nothing else is
    said: W[0] = 0, W[k] = ln (p_k) + ln (0.75 / 0.25). */
[[nodiscard]] std::vector<double> default_bar_priors();

/** One decoder parameter set, copied by value. Field names are the document's keys.
    Default construction gives "stage-a-start", of kind "stage-a", with every default. */
struct DecoderParams
{
    std::string paramsId = "stage-a-start";
    /** The kind, "stage-a" or "full"; only a "full" set drives the bar decoder. Written under
        the key "decoder"; derived from the version when read. */
    std::string decoder = "stage-a";

    //==============================================================================
    // Carried from version 1 (the beat stage).
    double zLo = -8.0;
    double zHi = 8.0;
    double T_b = 1.0;
    double p_min = 0.05;
    double p_strong = 0.5;
    double z0 = -0.5;
    double gamma = 1.0;
    double w_skip = 1.0;
    double I_min = 0.15;             ///< shortest beat interval, seconds
    double I_max = 2.0;              ///< longest beat interval, seconds
    double lambda_T = 50.0;
    double c_add = 0.02;
    double c_oct = 0.03;
    double lambda_isoA = 2.0;
    std::int64_t A_cap = 4;
    double c_gap = 6.0;
    std::int64_t K_fill1 = 4;
    std::int64_t K_fill2 = 8;
    double eps_fill = 0.15;
    double delta_merge = 0.06;       ///< seconds
    double delta_pin = 0.035;        ///< seconds
    double delta_ev = 0.07;          ///< seconds
    double delta_c = 0.035;          ///< seconds
    std::int64_t n_ctx = 16;
    double theta_iso = 0.15;
    double eps_br = 0.02;
    double phi_br = 0.2;
    double G_br = 90.0;
    double c_bridge = 0.2;
    double c_fill = 0.3;
    double c_nosnap = 0.8;
    double kappa_c = 2.0;
    double snap_win = 0.025;         ///< seconds
    std::int64_t W_prom = 17;
    std::int64_t theta_snap = 20;
    std::vector<double> PB;          ///< beat probability per evidence code, 256 entries
    std::vector<std::int64_t> UB;    ///< beat log-odds per code in Q16, 256 entries
    std::vector<std::int64_t> SKW;   ///< skip weight per code in Q16, 256 entries

    //==============================================================================
    // Carried from version 2 (the bar stage).
    double T_d = 1.0;
    double rho = 0.25;
    std::vector<double> W = default_bar_priors(); ///< log prior per meter, W[0] to W[12]
    double b_dom = 0.7;
    double alpha = 0.0;
    double beta = 0.0;
    double mu_rep = 0.5;
    double lambda_sw = 4.0;
    double lambda_min = 1.0;
    double w_nov = 0.0;
    double kappa_dom = 0.6;
    double lambda_isoB = 2.0;
    double delta_cmp = 1.0;
    double eps_dur = 0.06;
    double eps_tr = 0.08;
    double eta = 1.0;
    double phi_sup = 0.5;
    double mu_sub = 1.5;
    double theta_sub = 4.0;
    double theta_acc = 8.0;
    double theta_grp = 0.03;
    double P_fast = 0.3;
    double tau_B = 1.0;
    double theta_flag = 0.6;
    double theta_stop = 0.9;
    std::int64_t N_win = 16;

    // Version 3.
    std::int64_t conf_relative = 0;  ///< switch, 0 or 1
    std::int64_t lone_bar_plain = 0; ///< switch, 0 or 1

    // Version 4: the section finder's tuning.
    std::vector<std::int64_t> sec_kernels { 8, 16 }; ///< half-widths in bars
    double sec_peak = 0.3;
    double sec_contrast = 0.1;
    std::int64_t sec_peak_win = 1;
    std::int64_t sec_min_bars = 4;
    std::vector<std::int64_t> sec_lengths { 4, 8, 16 }; ///< lengths in bars
    double sec_len_bonus = 0.15;
    std::int64_t sec_shift = 1;
    double sec_cluster = 0.5;
    double en_w_loud = 0.5;
    double en_w_hits = 0.3;
    double en_w_bright = 0.2;
    double en_lo_pct = 5.0;
    double en_hi_pct = 95.0;
    double en_smooth_bars = 1.0;
    double en_min_loud = 0.2;
    double en_min_bright = 0.03;
    double en_min_hits = 1.0;
    double en_min_range = 0.25;
    double nm_quiet = 0.12;
    double nm_high = 0.6;
    double nm_jump = 0.25;
    double nm_rise = 0.2;
    double nm_drop_rise = 0.4;
    double nm_drop_low = 0.15;

    // Versions 5 and 6: the regrid step.
    std::int64_t regrid = 0;         ///< switch, 0 or 1
    std::int64_t regrid_max = 0;     ///< 0: no limit
    std::int64_t regrid_recheck = 0; ///< switch, 0 or 1

    // Version 7: relevelling.
    std::int64_t relevel = 0;        ///< switch, 0 or 1
    double relevel_min_seconds = 8.0;
    std::int64_t relevel_min_slow = 3;
    std::int64_t relevel_min_fast = 6;
    double relevel_slow_min = 1.6;
    double relevel_slow_max = 2.5;
    double relevel_fast_min = 0.4;
    double relevel_fast_max = 0.625;
    double relevel_max_std = 0.35;
    double relevel_max_bpm_double = 180.0;
    double relevel_min_bpm_halve = 60.0;
    std::int64_t relevel_max = 8;    ///< 0: no limit

    // Carried from version 2, written last.
    std::vector<std::int64_t> LD1;   ///< Q16 log-probability of a downbeat per code, 256 entries
    std::vector<std::int64_t> LD0;   ///< Q16 log-probability of no downbeat per code, 256 entries

    //==============================================================================
    /** Reads a document and checks the set. Fields the version does not carry keep their
        defaults; unknown keys and a "decoder" key are ignored.
        @throws ParamsError naming the first reading fault, or every problem of check(). */
    [[nodiscard]] static DecoderParams from_json (const Json& document);

    /** Runs every check and, when any fails, throws one ParamsError naming the set and all
        problems in check order. A "stage-a" set skips the bar-stage checks. */
    void check() const;

    /** The document of the set: "schema", "version" (required_version()), "decoder", then every
        field the version carries, in order. Reading it back gives the same set. */
    [[nodiscard]] Json to_json() const;

    /** The lowest version, 1 to 7, that carries every value differing from its default;
        1 for any kind other than "full". */
    [[nodiscard]] std::int64_t required_version() const;

    /** A built-in set by name. @throws ParamsError for an unknown name or a damaged set. */
    [[nodiscard]] static DecoderParams builtin (std::string_view name);

    /** A built-in set that must be of kind "full". @throws ParamsError as builtin(), and for
        a Stage A set. */
    [[nodiscard]] static DecoderParams builtin_full (std::string_view name);

    /** gamma, c_gap and lambda_isoA in Q16 (x 65536, rounded half to even).
        @throws std::range_error for a value that is not finite or does not fit 64 bits. */
    [[nodiscard]] std::int64_t gamma_q16() const;
    /** See gamma_q16(). */
    [[nodiscard]] std::int64_t c_gap_q16() const;
    /** See gamma_q16(). */
    [[nodiscard]] std::int64_t lambda_isoA_q16() const;
};

/** The built-in set a fresh analysis of `views` views is decoded with: "stage-ab-4" for 1,
    "stage-ab-6" for 3. @throws ParamsError "An analysis has 1 or 3 views, not <views>." */
[[nodiscard]] std::string params_id_for_views (std::int64_t views);

} // namespace velmora
