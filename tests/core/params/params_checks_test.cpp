/*
 * Tests the rules a DecoderParams must meet and the document version its values call for. The
 * first tests take a built-in set, break one rule at a time and compare the whole message of
 * check, so an unexpected second problem fails a case as well. The later ones join several
 * problems, then follow changed sets through required_version, to_json and from_json. The version
 * links these: it decides which fields are written and which are taken up on reading.
 */
#include "core/params/decoder_params.h"

#include "params_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using velmora::DecoderParams;
using velmora::Json;
using params_test::params_error_of;

// One damaged set and the complaint it must cause. The problem is given without the set's name in
// front and the full stop at the end, which expect_problems adds.
struct CheckCase
{
    const char* name;
    std::function<void (DecoderParams&)> change;
    std::string problem; ///< "" when the set passes
};

// Runs the cases against the built-in set named base. For stage-a-1 and the problem "T_b must be
// positive" the expected message is "DecoderParams 'stage-a-1': T_b must be positive." The name in
// it is that of base, so a change here must leave paramsId alone.
void expect_problems (const char* base, const std::vector<CheckCase>& cases)
{
    for (const auto& c : cases)
    {
        // A fresh set for each case, so the damage of one does not carry over into the next.
        auto set = DecoderParams::builtin (base);
        c.change (set);
        // An empty problem stands for no exception at all and gets no prefix.
        const std::string expected = c.problem.empty() ? "" : "DecoderParams '" + std::string (base) + "': " + c.problem + ".";
        EXPECT_EQ (params_error_of ([&set] { set.check(); }), expected) << c.name;
    }
}

TEST (ParamsChecks, EverySetIsCheckedForTheBeatStage)
{
    // Captured by value in the case that uses it. NaN makes every ordering comparison false, so
    // the rule has to ask whether zLo is below zHi; asking whether it is at or above would let NaN
    // through.
    const double nan = std::nan ("");
    // Where a limit is inclusive, a row on it shows that it passes: A_cap is accepted at 2 and
    // refused at 1. Problems that cover two fields, such as the one on I_min and I_max, come out
    // with the same words whichever field is wrong, so a row tells them apart by its name alone.
    expect_problems ("stage-a-1", {
        { "built-in set passes", [] (DecoderParams&) {}, "" },
        { "PB too short", [] (DecoderParams& p) { p.PB.pop_back(); }, "the table PB has 255 entries, not 256" },
        { "UB empty", [] (DecoderParams& p) { p.UB.clear(); }, "the table UB has 0 entries, not 256" },
        { "SKW too long", [] (DecoderParams& p) { p.SKW.push_back (0); }, "the table SKW has 257 entries, not 256" },
        { "zLo equal to zHi", [] (DecoderParams& p) { p.zLo = p.zHi; }, "zLo must be below zHi" },
        { "zLo not a number", [nan] (DecoderParams& p) { p.zLo = nan; }, "zLo must be below zHi" },
        { "I_min zero", [] (DecoderParams& p) { p.I_min = 0; }, "I_min and I_max must be positive, I_min below I_max" },
        { "I_max equal to I_min", [] (DecoderParams& p) { p.I_max = p.I_min; },
          "I_min and I_max must be positive, I_min below I_max" },
        { "T_b zero", [] (DecoderParams& p) { p.T_b = 0; }, "T_b must be positive" },
        { "A_cap 2 passes", [] (DecoderParams& p) { p.A_cap = 2; }, "" },
        { "A_cap 1", [] (DecoderParams& p) { p.A_cap = 1; }, "A_cap must be at least 2" },
        { "K_fill2 1", [] (DecoderParams& p) { p.K_fill2 = 1; }, "K_fill1 and K_fill2 must be at least 2" },
        { "n_ctx 3", [] (DecoderParams& p) { p.n_ctx = 3; }, "n_ctx must be at least 4" },
        { "kappa_c zero", [] (DecoderParams& p) { p.kappa_c = 0; }, "kappa_c must be positive" },
        { "unknown kind", [] (DecoderParams& p) { p.decoder = "half"; }, "the kind of set 'half' is not known" },
        // A Stage A set is not held to the bar stage's rules.
        { "stage a ignores full-only fields", [] (DecoderParams& p)
          {
              // Each of these values except the LD1 one is new damage that a full set would be
              // refused for, as the next test shows for the same fields; LD1 is already empty in a
              // Stage A set. If a rule of the bar stage is moved among the common checks, this
              // case fails.
              p.W.clear();
              p.LD1.clear();
              p.rho = 7;
              p.T_d = 0;
              p.relevel = 5;
              p.sec_kernels = { 1 };
              p.en_lo_pct = 200;
          }, "" },
    });
}

TEST (ParamsChecks, FullSetsAreCheckedForTheBarStageToo)
{
    // The rows show which ends of a range belong to it: rho excludes both 0 and 1, kappa_dom
    // excludes 0 but accepts 1, and sec_shift must stay below sec_min_bars, so equality is
    // refused. A list is refused for one bad entry, as in { 8, 1 }, while an empty sec_kernels
    // passes. The fast window may shrink to a single point, but neither window may touch 1. The
    // last row fixes that the nm_ fields are left unchecked, even for NaN.
    expect_problems ("stage-ab-6", {
        { "built-in set passes", [] (DecoderParams&) {}, "" },
        { "LD1 too short", [] (DecoderParams& p) { p.LD1.resize (10); }, "the table LD1 has 10 entries, not 256" },
        { "LD0 empty", [] (DecoderParams& p) { p.LD0.clear(); }, "the table LD0 has 0 entries, not 256" },
        { "T_d zero", [] (DecoderParams& p) { p.T_d = 0; }, "T_d and tau_B must be positive" },
        { "tau_B negative", [] (DecoderParams& p) { p.tau_B = -1; }, "T_d and tau_B must be positive" },
        { "rho 0", [] (DecoderParams& p) { p.rho = 0; }, "rho must lie between 0 and 1" },
        { "rho 1", [] (DecoderParams& p) { p.rho = 1; }, "rho must lie between 0 and 1" },
        { "rho not a number", [] (DecoderParams& p) { p.rho = std::nan (""); }, "rho must lie between 0 and 1" },
        { "W of 12", [] (DecoderParams& p) { p.W.pop_back(); }, "W has 12 entries, not 13 (W[0] to W[12])" },
        { "lambda_min zero", [] (DecoderParams& p) { p.lambda_min = 0; },
          "lambda_min must be positive and lambda_sw at least lambda_min" },
        { "lambda_sw below lambda_min", [] (DecoderParams& p) { p.lambda_sw = 0.5; },
          "lambda_min must be positive and lambda_sw at least lambda_min" },
        { "kappa_dom 1 passes", [] (DecoderParams& p) { p.kappa_dom = 1; }, "" },
        { "kappa_dom above 1", [] (DecoderParams& p) { p.kappa_dom = 1.01; }, "kappa_dom must lie in (0, 1]" },
        { "kappa_dom zero", [] (DecoderParams& p) { p.kappa_dom = 0; }, "kappa_dom must lie in (0, 1]" },
        { "lambda_isoB negative", [] (DecoderParams& p) { p.lambda_isoB = -0.1; }, "lambda_isoB must not be negative" },
        { "conf_relative 2", [] (DecoderParams& p) { p.conf_relative = 2; }, "conf_relative must be 0 or 1" },
        { "lone_bar_plain -1", [] (DecoderParams& p) { p.lone_bar_plain = -1; }, "lone_bar_plain must be 0 or 1" },
        { "regrid 2", [] (DecoderParams& p) { p.regrid = 2; }, "regrid must be 0 or 1" },
        { "regrid_recheck 2", [] (DecoderParams& p) { p.regrid_recheck = 2; }, "regrid_recheck must be 0 or 1" },
        { "regrid_max negative", [] (DecoderParams& p) { p.regrid_max = -1; },
          "regrid_max must not be negative (0: no limit)" },
        { "relevel 2", [] (DecoderParams& p) { p.relevel = 2; }, "relevel must be 0 or 1" },
        { "relevel_min_seconds negative", [] (DecoderParams& p) { p.relevel_min_seconds = -1; },
          "relevel_min_seconds must not be negative, and relevel_min_slow and relevel_min_fast must be at least 1" },
        { "relevel_min_fast 0", [] (DecoderParams& p) { p.relevel_min_fast = 0; },
          "relevel_min_seconds must not be negative, and relevel_min_slow and relevel_min_fast must be at least 1" },
        { "slow window at 1", [] (DecoderParams& p) { p.relevel_slow_min = 1.0; },
          "the slow window must lie above 1 and the fast window between 0 and 1, each from its smaller end to its larger" },
        { "slow window reversed", [] (DecoderParams& p) { p.relevel_slow_max = 1.5; },
          "the slow window must lie above 1 and the fast window between 0 and 1, each from its smaller end to its larger" },
        { "fast window reaching 1", [] (DecoderParams& p) { p.relevel_fast_max = 1.0; },
          "the slow window must lie above 1 and the fast window between 0 and 1, each from its smaller end to its larger" },
        { "fast window of one point passes", [] (DecoderParams& p) { p.relevel_fast_min = p.relevel_fast_max; }, "" },
        { "relevel_max_std negative", [] (DecoderParams& p) { p.relevel_max_std = -0.1; },
          "relevel_max_std must not be negative, and relevel_max_bpm_double and relevel_min_bpm_halve must be positive" },
        { "relevel_min_bpm_halve zero", [] (DecoderParams& p) { p.relevel_min_bpm_halve = 0; },
          "relevel_max_std must not be negative, and relevel_max_bpm_double and relevel_min_bpm_halve must be positive" },
        { "relevel_max negative", [] (DecoderParams& p) { p.relevel_max = -1; },
          "relevel_max must not be negative (0: no limit)" },
        { "sec_kernels empty passes", [] (DecoderParams& p) { p.sec_kernels.clear(); }, "" },
        { "sec_kernels 1", [] (DecoderParams& p) { p.sec_kernels = { 8, 1 }; },
          "sec_kernels must hold half-widths from 2 to 64 bars" },
        { "sec_kernels 65", [] (DecoderParams& p) { p.sec_kernels = { 65 }; },
          "sec_kernels must hold half-widths from 2 to 64 bars" },
        { "sec_shift at sec_min_bars", [] (DecoderParams& p) { p.sec_shift = p.sec_min_bars; },
          "sec_min_bars and sec_peak_win must be at least 1, and sec_shift from 0 to below sec_min_bars" },
        { "sec_peak_win 0", [] (DecoderParams& p) { p.sec_peak_win = 0; },
          "sec_min_bars and sec_peak_win must be at least 1, and sec_shift from 0 to below sec_min_bars" },
        { "sec_lengths 0", [] (DecoderParams& p) { p.sec_lengths = { 0 }; }, "sec_lengths must be whole numbers of bars from 1" },
        { "en_w_hits negative", [] (DecoderParams& p) { p.en_w_hits = -0.1; },
          "the energy weights must not be negative, and en_w_loud and en_w_bright not both 0" },
        { "loudness and brightness weights both 0", [] (DecoderParams& p) { p.en_w_loud = 0; p.en_w_bright = 0; },
          "the energy weights must not be negative, and en_w_loud and en_w_bright not both 0" },
        { "percentiles equal", [] (DecoderParams& p) { p.en_lo_pct = p.en_hi_pct; },
          "en_lo_pct and en_hi_pct must be percentiles, the first below the second" },
        { "percentile above 100", [] (DecoderParams& p) { p.en_hi_pct = 100.5; },
          "en_lo_pct and en_hi_pct must be percentiles, the first below the second" },
        { "en_smooth_bars negative", [] (DecoderParams& p) { p.en_smooth_bars = -1; }, "en_smooth_bars must not be negative" },
        { "en_min_range zero", [] (DecoderParams& p) { p.en_min_range = 0; },
          "en_min_loud, en_min_bright, en_min_hits and en_min_range must be positive" },
        { "the nm_ fields are not checked", [] (DecoderParams& p) { p.nm_quiet = -5; p.nm_high = std::nan (""); }, "" },
    });
}

TEST (ParamsChecks, JoinSeveralProblemsInCheckOrder)
{
    // The example of a damaged stage-ab-4: the table problem comes first.
    Json document = DecoderParams::builtin ("stage-ab-4").to_json();
    // The damage is done to the document and not to a set, so this also shows that from_json runs
    // the checks on what it reads and refuses a broken document itself.
    document.find ("PB")->as_list().pop_back();
    // 8.0 equals the zHi of the set, and equal ends already break the rule.
    document.set ("zLo", Json (8.0));
    // Both problems arrive in one exception: the set's name once in front, "; " between the
    // problems and a single full stop at the end.
    EXPECT_EQ (params_error_of ([&] { (void) DecoderParams::from_json (document); }),
               "DecoderParams 'stage-ab-4': the table PB has 255 entries, not 256; zLo must be below zHi.");

    // The order is that of the checks, not of the fields.
    auto set = DecoderParams::builtin ("stage-ab-6");
    // The fields are broken in an order unlike that of the expected message, so a report that
    // followed the order of the changes would fail. The message begins with a table and kappa_c,
    // which are rules for all sets, and goes on with the rules for full sets.
    set.en_min_range = 0;
    set.relevel = 3;
    set.kappa_c = 0;
    set.LD0.clear();
    set.SKW.resize (3);
    EXPECT_EQ (params_error_of ([&] { set.check(); }),
               "DecoderParams 'stage-ab-6': the table SKW has 3 entries, not 256; kappa_c must be positive; "
               "the table LD0 has 0 entries, not 256; relevel must be 0 or 1; "
               "en_min_loud, en_min_bright, en_min_hits and en_min_range must be positive.");
}

TEST (ParamsChecks, RequiredVersionIsTheLowestThatCarriesEveryChange)
{
    struct Case
    {
        const char* name;
        const char* base;
        std::function<void (DecoderParams&)> change;
        std::int64_t version;
    };
    // The highest version that a changed value calls for wins: 2 for a plain full set, 3 for
    // conf_relative or lone_bar_plain, 4 for section, energy and naming values, 5 for regrid, 6
    // for its recheck and limit, 7 for the relevel values. stage-ab-4 needs 6 by itself, and a
    // changed relevel_max lifts it to 7 although relevelling stays off. A kind other than "full"
    // gives 1 whatever the other fields hold.
    const Case cases[] = {
        { "plain full set", "stage-ab-1", [] (DecoderParams&) {}, 2 },
        { "conf_relative", "stage-ab-1", [] (DecoderParams& p) { p.conf_relative = 1; }, 3 },
        { "lone_bar_plain", "stage-ab-1", [] (DecoderParams& p) { p.lone_bar_plain = 1; }, 3 },
        { "a section value", "stage-ab-1", [] (DecoderParams& p) { p.sec_peak = 0.31; }, 4 },
        { "a section list of another length", "stage-ab-1", [] (DecoderParams& p) { p.sec_kernels.push_back (32); }, 4 },
        { "a section list entry", "stage-ab-1", [] (DecoderParams& p) { p.sec_lengths[0] = 2; }, 4 },
        { "an energy value", "stage-ab-1", [] (DecoderParams& p) { p.en_w_hits = 0.0; }, 4 },
        { "a naming value", "stage-ab-1", [] (DecoderParams& p) { p.nm_rise = 0.3; }, 4 },
        { "regrid", "stage-ab-1", [] (DecoderParams& p) { p.regrid = 1; }, 5 },
        { "regrid_recheck alone", "stage-ab-1", [] (DecoderParams& p) { p.regrid_recheck = 1; }, 6 },
        { "regrid_max alone", "stage-ab-1", [] (DecoderParams& p) { p.regrid_max = 2; }, 6 },
        { "a relevel value other than the switch", "stage-ab-4", [] (DecoderParams& p) { p.relevel_max = 9; }, 7 },
        { "a relevel value in a set without relevelling", "stage-ab-1",
          [] (DecoderParams& p) { p.relevel_max_std = 0.5; }, 7 },
        { "stage a whatever it holds", "stage-a-1", [] (DecoderParams& p) { p.relevel = 1; p.regrid = 1; }, 1 },
        { "unknown kind", "stage-ab-6", [] (DecoderParams& p) { p.decoder = "half"; }, 1 },
    };
    for (const auto& c : cases)
    {
        // The base matters as much as the change: stage-ab-1 starts from version 2, so the result
        // shows what the single change adds.
        auto set = DecoderParams::builtin (c.base);
        c.change (set);
        EXPECT_EQ (set.required_version(), c.version) << c.name;

        // Writing has to agree with required_version: a document marked with a lower version would
        // lose the changed value when it is read.
        const Json document = set.to_json();
        EXPECT_EQ (document.find ("version")->as_int(), c.version) << c.name;
        // from_json refuses a kind it does not know, so this set can be written but not read back.
        if (set.decoder == "half")
            continue;
        // Written and read back, the set writes the same document.
        EXPECT_EQ (DecoderParams::from_json (document).to_json(), document) << c.name;
    }
}

TEST (ParamsChecks, WritingLeavesOutWhatTheVersionDoesNotCarry)
{
    // stage-ab-4 with one relevel value changed is written with all of them.
    auto set = DecoderParams::builtin ("stage-ab-4");
    // One value away from its default is enough to lift the set from version 6 to 7.
    set.relevel_max = 9;
    const Json seven = set.to_json();
    // The switch is written as 0 along with the rest, so the document states that relevelling is
    // off and does not leave it to the reader.
    EXPECT_EQ (seven.find ("relevel")->as_int(), 0);
    EXPECT_EQ (seven.find ("relevel_max")->as_int(), 9);
    // A relevel field that was not touched is written with its default.
    EXPECT_EQ (seven.find ("relevel_min_seconds")->as_double(), 8.0);

    // A version-2 document that also holds "regrid": 1 reads with regrid 0 and stays version 2.
    Json two = DecoderParams::builtin ("stage-ab-1").to_json();
    // The version key is left at 2, so this field lies outside what the document claims to carry.
    two.set ("regrid", Json (1));
    const auto read = DecoderParams::from_json (two);
    // Such a field is passed over without an error and the default stands. A reader that took it
    // up would give a set that needs version 5.
    EXPECT_EQ (read.regrid, 0);
    const Json written = read.to_json();
    // Shows that the extra field left no trace: the set still calls for version 2, and neither
    // regrid nor the version 3 field conf_relative is written.
    EXPECT_EQ (written.find ("version")->as_int(), 2);
    EXPECT_EQ (written.find ("regrid"), nullptr);
    EXPECT_EQ (written.find ("conf_relative"), nullptr);

    // Key order: the header first, then the fields in table order, the downbeat tables last.
    const auto& members = written.as_object();
    // An ASSERT, because the lines below index the first five members; going on with fewer would
    // read past the end.
    ASSERT_GE (members.size(), 5u);
    EXPECT_EQ (members[0].first, "schema");
    EXPECT_EQ (members[1].first, "version");
    EXPECT_EQ (members[2].first, "decoder");
    EXPECT_EQ (members[3].first, "paramsId");
    EXPECT_EQ (members[4].first, "zLo");
    // Counted from the end, since the number of fields before the downbeat tables grows with the
    // version.
    EXPECT_EQ (members[members.size() - 2].first, "LD1");
    EXPECT_EQ (members.back().first, "LD0");
    // Numbers are written with a fraction, whole numbers without.
    EXPECT_EQ (written.find ("G_br")->kind(), Json::Kind::fraction);
    // The kind belongs to the field and not to the value, so a count stays whole and a weight
    // keeps its fraction even when its value happens to be a whole number.
    EXPECT_EQ (written.find ("A_cap")->kind(), Json::Kind::whole);
    // The same rule reaches into the lists: the entries of PB are fractions and those of UB whole
    // numbers. The first entry stands for the rest here; the test that writes the built-in sets
    // back byte for byte covers the full tables.
    EXPECT_EQ (written.find ("PB")->as_list()[0].kind(), Json::Kind::fraction);
    EXPECT_EQ (written.find ("UB")->as_list()[0].kind(), Json::Kind::whole);
}

} // namespace
