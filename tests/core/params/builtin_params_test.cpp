/*
 * Holds the built-in parameter sets to their names, order, versions, values and tables. The stored
 * text of a set comes from builtin_params_texts or builtin_params_text and the set read from it
 * from DecoderParams::builtin; the tests lead one back to the other through to_json. Values are
 * pinned as literals for one set and the others are compared with it, while the tables are
 * computed again here and compared exactly. The last tests cover refused names, the choice of a
 * set by view count and the weights in Q16.
 */
#include "core/params/builtin_params.h"
#include "core/params/decoder_params.h"

#include "core/numbers/reference_numbers.h"
#include "params_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::DecoderParams;
using velmora::Json;
using params_test::params_error_of;

// The order counts: the first test compares it index by index with the order of the built-in
// texts.
const char* const all_names[] = { "stage-a-1", "stage-a-2", "stage-ab-1", "stage-ab-2",
                                  "stage-ab-3", "stage-ab-4", "stage-ab-5", "stage-ab-6" };

TEST (BuiltinParams, AreTheEightSetsInTheirFixedOrder)
{
    const auto texts = velmora::builtin_params_texts();
    // An ASSERT, because the loop uses the index on both lists.
    ASSERT_EQ (texts.size(), std::size (all_names));
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ (texts[i].name, all_names[i]) << i;
        // The size is stored beside the text, so it has to follow when a text changes.
        EXPECT_EQ (texts[i].text().size(), texts[i].size) << all_names[i];
        EXPECT_EQ (velmora::builtin_params_text (all_names[i]), texts[i].text()) << all_names[i];
    }
    // Names match whole: neither the front part of a name nor a name with an extra character finds
    // a set.
    EXPECT_FALSE (velmora::builtin_params_text ("stage-ab"));
    EXPECT_FALSE (velmora::builtin_params_text ("stage-ab-66"));
    EXPECT_FALSE (velmora::builtin_params_text (""));
}

TEST (BuiltinParams, WriteBackToTheirOwnTextByteForByte)
{
    for (const auto& entry : velmora::builtin_params_texts())
    {
        const auto set = DecoderParams::builtin (entry.name);
        const Json written = set.to_json();
        // This holds the key order, the spacing and the spelling of numbers, which a comparison of
        // Json values need not notice.
        EXPECT_EQ (written.dump_pretty(), entry.text()) << entry.name;

        // The parsed text and the written value agree member by member, kinds included.
        EXPECT_EQ (Json::parse (entry.text(), 65), written) << entry.name;
        // A second trip through from_json must give the same document, so reading loses nothing
        // that writing puts out.
        EXPECT_EQ (DecoderParams::from_json (written).to_json(), written) << entry.name;
    }
}

TEST (BuiltinParams, CarryTheirVersionKindAndDifferingValues)
{
    struct Case
    {
        const char* name;
        std::int64_t version;
        const char* kind;
        double I_min, tau_B, theta_flag;
        // The conf_relative column also serves as the expected lone_bar_plain, since the two agree
        // in all eight sets.
        std::int64_t conf_relative, regrid, regrid_max, regrid_recheck, relevel;
    };
    // A version does not identify a set: stage-ab-4 and stage-ab-5 are both version 6 and differ
    // in tau_B and theta_flag.
    const Case cases[] = {
        { "stage-a-1", 1, "stage-a", 0.2, 1.0, 0.6, 0, 0, 0, 0, 0 },
        { "stage-a-2", 1, "stage-a", 0.15, 1.0, 0.6, 0, 0, 0, 0, 0 },
        { "stage-ab-1", 2, "full", 0.15, 4.0, 0.6, 0, 0, 0, 0, 0 },
        { "stage-ab-2", 3, "full", 0.15, 4.0, 0.56, 1, 0, 0, 0, 0 },
        { "stage-ab-3", 5, "full", 0.15, 4.0, 0.56, 1, 1, 0, 0, 0 },
        { "stage-ab-4", 6, "full", 0.15, 4.0, 0.56, 1, 1, 8, 1, 0 },
        { "stage-ab-5", 6, "full", 0.15, 3.25, 0.58, 1, 1, 8, 1, 0 },
        { "stage-ab-6", 7, "full", 0.15, 3.25, 0.58, 1, 1, 8, 1, 1 },
    };
    for (const auto& c : cases)
    {
        const auto set = DecoderParams::builtin (c.name);
        const auto document = Json::parse (*velmora::builtin_params_text (c.name), 65);
        // The version written in the stored text and the one required_version works out from the
        // values are tested apart, so neither can drift from the other.
        EXPECT_EQ (document.find ("version")->as_int(), c.version) << c.name;
        EXPECT_EQ (set.required_version(), c.version) << c.name;
        EXPECT_EQ (set.paramsId, c.name);
        EXPECT_EQ (set.decoder, c.kind) << c.name;
        // The comparison of doubles is exact: the text has to read as the very double that the
        // literal here gives.
        EXPECT_EQ (set.I_min, c.I_min) << c.name;
        EXPECT_EQ (set.tau_B, c.tau_B) << c.name;
        EXPECT_EQ (set.theta_flag, c.theta_flag) << c.name;
        EXPECT_EQ (set.conf_relative, c.conf_relative) << c.name;
        EXPECT_EQ (set.lone_bar_plain, c.conf_relative) << c.name;
        EXPECT_EQ (set.regrid, c.regrid) << c.name;
        EXPECT_EQ (set.regrid_max, c.regrid_max) << c.name;
        EXPECT_EQ (set.regrid_recheck, c.regrid_recheck) << c.name;
        EXPECT_EQ (set.relevel, c.relevel) << c.name;
    }
}

TEST (BuiltinParams, ShareEveryOtherValue)
{
    const auto reference = DecoderParams::builtin ("stage-ab-6");
    // These literals anchor the reference set. Without them a value changed in all the sets at
    // once would pass the comparison below.
    EXPECT_EQ (reference.T_b, 2.15);
    EXPECT_EQ (reference.lambda_T, 23.26);
    EXPECT_EQ (reference.T_d, 2.2);
    EXPECT_EQ (reference.rho, 0.27);
    EXPECT_EQ (reference.W, (std::vector<double> { 0.0, -3.610547610844029, -0.25, -0.05, -0.25, -0.25, -0.25,
                                                   -0.25, -0.25, -0.25, -0.25, -0.25, -0.25 }));

    // Every member a set carries equals stage-ab-6's, apart from the differing ones.
    const char* const differing[] = { "version", "paramsId", "decoder", "I_min", "tau_B", "theta_flag",
                                      "conf_relative", "lone_bar_plain", "regrid", "regrid_max",
                                      "regrid_recheck", "relevel" };
    const Json all = reference.to_json();
    for (const char* name : all_names)
    {
        const Json document = DecoderParams::builtin (name).to_json();
        for (const auto& [key, value] : document.as_object())
        {
            // A key added to this list is no longer compared here, so its values need a check of
            // their own, as in the table of the test above.
            if (std::find (std::begin (differing), std::end (differing), key) != std::end (differing))
                continue;
            // An ASSERT, because the next line dereferences the pointer.
            ASSERT_NE (all.find (key), nullptr) << name << " " << key;
            EXPECT_EQ (value, *all.find (key)) << name << " " << key;
        }
    }

    // stage-ab-4 and stage-ab-5 differ only in tau_B and theta_flag.
    auto four = DecoderParams::builtin ("stage-ab-4");
    // The name is written into the document too, so it has to change along with the two values for
    // the documents to be equal.
    four.paramsId = "stage-ab-5";
    four.tau_B = 3.25;
    four.theta_flag = 0.58;
    EXPECT_EQ (four.to_json(), DecoderParams::builtin ("stage-ab-5").to_json());
}

TEST (BuiltinParams, LaterFieldsHoldTheirDefaults)
{
    // The section, energy and naming fields of the later sets and stage-ab-6's relevel fields
    // other than the switch are the defaults, so a default set made "full" and relevelling
    // writes them just as stage-ab-6 does.
    DecoderParams defaults;
    // Both settings decide what to_json writes: a set that is not "full", or one that needs a
    // version below 7, would leave out fields that the loop looks up.
    defaults.decoder = "full";
    defaults.relevel = 1;
    const Json from_defaults = defaults.to_json();
    const Json builtin = DecoderParams::builtin ("stage-ab-6").to_json();

    bool later = false;
    for (const auto& [key, value] : builtin.as_object())
    {
        // Turns true at sec_kernels and stays so, which skips the earlier fields. This relies on
        // the fixed key order of the document.
        later = later || key == "sec_kernels";
        // stage-ab-6 sets its three regrid fields away from the defaults, and LD1 and LD0 are the
        // computed tables at the end of the document.
        if (! later || key == "regrid" || key == "regrid_max" || key == "regrid_recheck" || key == "LD1" || key == "LD0")
            continue;
        ASSERT_NE (from_defaults.find (key), nullptr) << key;
        EXPECT_EQ (*from_defaults.find (key), value) << key;
    }
    // Without this the test would pass with nothing compared if sec_kernels were renamed or
    // dropped.
    EXPECT_TRUE (later);
}

TEST (BuiltinParams, TablesFollowTheirFormulasAndAnchors)
{
    // Recomputed here in double precision, as the generator does, then compared whole.
    const double T_b = 2.15, w_skip = 0.25, T_d = 2.2;
    std::vector<double> PB;
    std::vector<std::int64_t> UB, SKW, LD1, LD0;
    for (int c = 0; c < 256; ++c)
    {
        // Spreads the 256 codes evenly from -8 to 8: code 0 gives -8, 255 gives 8, and 127 and 128
        // lie just either side of zero. The results are compared exactly, so a formula rearranged
        // to an equal one may differ in the last bit and fail.
        const double z = -8.0 + c * (8.0 - -8.0) / 255;
        PB.push_back (1.0 / (1.0 + velmora::py_exp (-z / T_b)));
        UB.push_back (velmora::py_round (65536 * z / T_b));
        // Negative z is cut to zero, so codes up to 127 give 0. For code 255 the value is 65536 x
        // 0.25 x 8 / 2.15 = 60963.7, rounded to 60964.
        SKW.push_back (velmora::py_round (65536 * w_skip * std::max (0.0, z / T_b)));
        // Uses T_d where PB above uses T_b, so p is not the entry of PB.
        const double p = 1.0 / (1.0 + velmora::py_exp (-z / T_d));
        LD1.push_back (velmora::py_round (65536 * velmora::py_log (p)));
        LD0.push_back (velmora::py_round (65536 * velmora::py_log (1.0 - p)));
    }

    for (const char* name : all_names)
    {
        const auto set = DecoderParams::builtin (name);
        EXPECT_EQ (set.PB, PB) << name;
        EXPECT_EQ (set.UB, UB) << name;
        EXPECT_EQ (set.SKW, SKW) << name;
        // The last two tables belong to the full sets; a Stage A set must leave them empty.
        if (set.decoder == "full")
        {
            EXPECT_EQ (set.LD1, LD1) << name;
            EXPECT_EQ (set.LD0, LD0) << name;
        }
        else
        {
            EXPECT_TRUE (set.LD1.empty()) << name;
            EXPECT_TRUE (set.LD0.empty()) << name;
        }
    }

    const auto set = DecoderParams::builtin ("stage-ab-6");
    // Literal anchors, so that an error made alike in the stored tables and in the formulas above
    // still shows.
    EXPECT_EQ (set.PB[0], 0.023639098600137708);
    EXPECT_EQ (set.PB[127], 0.49635209391047996);
    EXPECT_EQ (set.PB[128], 0.50364790608952);
    EXPECT_EQ (set.PB[255], 0.9763609013998623);
    EXPECT_EQ (set.UB[0], -243855);
    EXPECT_EQ (set.UB[255], 243855);
    EXPECT_EQ (set.UB[127], -956);
    EXPECT_EQ (set.UB[128], 956);
    for (int c = 0; c <= 127; ++c)
        EXPECT_EQ (set.SKW[static_cast<std::size_t> (c)], 0) << c;
    EXPECT_EQ (set.SKW[128], 239);
    EXPECT_EQ (set.SKW[255], 60964);
    EXPECT_EQ (set.LD1[0], -240017);
    EXPECT_EQ (set.LD1[255], -1704);
    // The codes c and 255 - c stand for opposite z, which swaps p and 1 - p, so one table is the
    // other read backwards.
    for (std::size_t c = 0; c < 256; ++c)
        EXPECT_EQ (set.LD0[c], set.LD1[255 - c]) << c;
}

TEST (BuiltinParams, UnknownNamesAndStageASetsAreRefused)
{
    struct Case
    {
        const char* name;
        bool full;
        const char* set;
        // Empty when the call must succeed.
        std::string message;
    };
    const Case cases[] = {
        { "no such set", false, "stage-ab-7", "There is no parameter set 'stage-ab-7'." },
        { "a prefix is not a name", false, "stage-ab", "There is no parameter set 'stage-ab'." },
        { "names compare whole, case included", false, "Stage-ab-4", "There is no parameter set 'Stage-ab-4'." },
        { "empty name", true, "", "There is no parameter set ''." },
        { "stage a set where a full one is needed", true, "stage-a-1",
          "The parameter set 'stage-a-1' holds Stage A only; the full decoder needs a set of kind 'full'." },
        { "stage a set by name", false, "stage-a-1", "" },
        { "full set", true, "stage-ab-1", "" },
    };
    for (const auto& c : cases)
    {
        // c.full picks the lookup. builtin_full refuses an unknown name with the same message as
        // builtin, and its own message comes up when the set exists but is of the Stage A kind.
        const std::string message = params_error_of ([&c]
        {
            (void) (c.full ? DecoderParams::builtin_full (c.set) : DecoderParams::builtin (c.set));
        });
        EXPECT_EQ (message, c.message) << c.name;
    }
}

TEST (BuiltinParams, ViewCountsNameTheirSets)
{
    EXPECT_EQ (velmora::params_id_for_views (1), "stage-ab-4");
    EXPECT_EQ (velmora::params_id_for_views (3), "stage-ab-6");
    // The type is spelled out for the values because the list needs one common type. 2 lies
    // between the two accepted counts and is refused as well.
    for (const std::int64_t views : { std::int64_t { 2 }, std::int64_t { 0 }, std::int64_t { -1 }, std::int64_t { 4 },
                                      std::int64_t { 9223372036854775807 } })
    {
        EXPECT_EQ (params_error_of ([views] { (void) velmora::params_id_for_views (views); }),
                   "An analysis has 1 or 3 views, not " + std::to_string (views) + ".")
            << views;
    }
}

TEST (BuiltinParams, GiveTheirWeightsInQ16)
{
    auto set = DecoderParams::builtin ("stage-ab-6");
    EXPECT_EQ (set.gamma_q16(), 19661);   // 0.3 x 65536 = 19660.8
    EXPECT_EQ (set.c_gap_q16(), 262144);  // 4.0
    EXPECT_EQ (set.lambda_isoA_q16(), 0);
    // Dividing by 65536 is exact in binary, so this is a true tie and not a value close to one.
    // The change also shows that the result follows the field as it stands now.
    set.gamma = 0.5 / 65536;              // a tie rounds to the even 0
    EXPECT_EQ (set.gamma_q16(), 0);
    set.c_gap = 1.5 / 65536;
    EXPECT_EQ (set.c_gap_q16(), 2);
    // NaN has no whole number to round to, so the conversion must throw and not return some
    // integer.
    set.lambda_isoA = std::nan ("");
    EXPECT_THROW ((void) set.lambda_isoA_q16(), std::range_error);
}

} // namespace
