/*
 * Pins down how a JSON document becomes a DecoderParams: which versions and schemas are accepted,
 * how values are converted by field kind, and the exact sentence of each refusal. Most tests write
 * a built-in set to JSON, change a few members with edited, read the result with from_json and
 * catch the refusal through params_error_of. An empty message therefore stands for a successful
 * reading. The last two tests look at sets with version-1 content and at the defaults that fill
 * fields a version does not carry.
 */
#include "core/params/decoder_params.h"

#include "params_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{

using velmora::DecoderParams;
using velmora::Json;
using params_test::params_error_of;

/** One change to a document: the member's new value as JSON text, or no value to remove it. */
struct Edit
{
    const char* key;
    // JSON text, so a string value needs its own quotes: "\"mine\"" is text, while "5" is a
    // number. "null" stores a JSON null, which differs from removing the member.
    std::optional<std::string> value;
};

// Works on its own copy of the document and applies the edits in order, so a later edit of the
// same key wins.
Json edited (Json document, const std::vector<Edit>& edits)
{
    for (const auto& e : edits)
    {
        if (e.value)
            document.set (e.key, Json::parse (*e.value, 65));
        else
            document.erase (e.key);
    }
    return document;
}

// The starting document for the edits. It comes from the writer, so a row fails for its edit and
// not for some other gap in the document.
Json document_of (const char* name)
{
    return DecoderParams::builtin (name).to_json();
}

// Starts with a space because each expected message puts the refused version directly in front of
// it.
const std::string unknown_version = " is not known; this version reads 1, 2, 3, 4, 5, 6 and 7.";

TEST (ParamsReading, TakesVersionsAsTheReferenceReaderDoes)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> version;
        // Also selects the field values expected below, since later versions carry more fields.
        std::int64_t read_as;     ///< 0 when refused
        std::string message;
    };
    // Versions match by value, not by JSON type: 2.0 is 2 and true is 1, while false is 0 and is
    // refused. Absent and null both appear as None. 7.0 is a known version, but the stage-ab-4
    // document has no 'relevel', so that row fails at the missing field instead of at the version.
    const Case cases[] = {
        { "whole 6", "6", 6, "" },
        { "whole 2 ignores later fields", "2", 2, "" },
        { "2.0 reads as 2", "2.0", 2, "" },
        { "6.0 reads as 6", "6.0", 6, "" },
        { "7.0 reads as 7 and wants its fields", "7.0", 0, "DecoderParams: the field 'relevel' is missing." },
        { "true reads as 1", "true", 1, "" },
        { "false", "false", 0, "DecoderParams version False" + unknown_version },
        { "absent", std::nullopt, 0, "DecoderParams version None" + unknown_version },
        { "null", "null", 0, "DecoderParams version None" + unknown_version },
        { "0", "0", 0, "DecoderParams version 0" + unknown_version },
        { "8", "8", 0, "DecoderParams version 8" + unknown_version },
        { "-1", "-1", 0, "DecoderParams version -1" + unknown_version },
        { "2.5", "2.5", 0, "DecoderParams version 2.5" + unknown_version },
        { "text without quotes", "\"2\"", 0, "DecoderParams version 2" + unknown_version },
        { "list as compact JSON", "[2, 3]", 0, "DecoderParams version [2, 3]" + unknown_version },
        { "object as compact JSON", "{\"v\": 2}", 0, "DecoderParams version {\"v\": 2}" + unknown_version },
        // Both once ended the reading with the writer's refusal instead of this sentence.
        { "list holding a lone surrogate", R"(["\ud800"])", 0, R"(DecoderParams version ["\ud800"])" + unknown_version },
        { "list holding bytes that are not UTF-8", "[\"\xE9\"]", 0,
          "DecoderParams version (a value holding text that is not UTF-8)" + unknown_version },
        { "big whole as its digits", "123456789012345678901234567890", 0,
          "DecoderParams version 123456789012345678901234567890" + unknown_version },
    };
    for (const auto& c : cases)
    {
        const Json document = edited (document_of ("stage-ab-4"), { { "version", c.version } });
        const std::string message = params_error_of ([&]
        {
            // A refusal throws here and skips the expectations after it, so those run just for
            // accepted versions. A row that should be refused but is read still fails, because its
            // message stays empty.
            const auto set = DecoderParams::from_json (document);
            // Version 1 makes the set "stage-a", although the document was written from a full
            // set.
            EXPECT_EQ (set.decoder, c.read_as == 1 ? "stage-a" : "full") << c.name;
            // A field the version does not carry keeps its default.
            EXPECT_EQ (set.regrid, c.read_as >= 5 ? 1 : 0) << c.name;
            // 2.2 is the value in the stage-ab-4 document and 1.0 is the default. Version 1 leaves
            // T_d unread, so the row with true expects 1.0.
            EXPECT_EQ (set.T_d, c.read_as >= 2 ? 2.2 : 1.0) << c.name;
        });
        EXPECT_EQ (message, c.message) << c.name;
    }
}

TEST (ParamsReading, RefusesWhatIsNoParameterDocument)
{
    const std::string refusal = "This is not a DecoderParams object.";
    EXPECT_EQ (params_error_of ([] { (void) DecoderParams::from_json (Json::list()); }), refusal);
    // Text equal to the schema name is still refused; the name has to be a member of an object.
    EXPECT_EQ (params_error_of ([] { (void) DecoderParams::from_json (Json ("velmora.decoder-params")); }), refusal);
    // The schema must match exactly. The rows try it absent, one letter short, as a number, as
    // null and with a capital letter, and all get the same refusal as a document that is no
    // object.
    for (const auto& schema : { std::optional<std::string> {}, std::optional<std::string> { "\"velmora.decoder-param\"" },
                                std::optional<std::string> { "1" }, std::optional<std::string> { "null" },
                                std::optional<std::string> { "\"Velmora.decoder-params\"" } })
    {
        const Json document = edited (document_of ("stage-ab-4"), { { "schema", schema } });
        EXPECT_EQ (params_error_of ([&] { (void) DecoderParams::from_json (document); }), refusal)
            << (schema ? *schema : "absent");
    }
}

TEST (ParamsReading, CoercesFieldsByKindOrNamesTheFault)
{
    struct Case
    {
        const char* name;
        std::vector<Edit> edits;
        // Need not be the edited member: some rows edit one field and look at another to show that
        // the edit had no effect.
        const char* field;      ///< the member read back from the written set
        std::string written;    ///< its compact text there, when the set was read
        std::string message;    ///< the refusal, when not
    };
    // Builds the shared form of the field refusals, e.g. fault ("PB", "is not a list.") gives
    // "DecoderParams: the field 'PB' is not a list."
    const auto fault = [] (const char* key, const char* what)
    {
        return "DecoderParams: the field '" + std::string (key) + "' " + what;
    };
    // Thirty digits: beyond a 64-bit whole number but well within a double's range. A number field
    // rounds it to 1.2345678901234568e+29, while a whole-number field refuses it.
    const std::string big = "123456789012345678901234567890";
    // 1 followed by 400 zeros is past the largest double, about 1.8e308, so even a number field
    // must refuse it.
    const std::string huge = "1" + std::string (400, '0');
    // Limits worth knowing: 9007199254740993 is 2^53 + 1, which no double holds, so it rounds to
    // the even neighbour ending in 992. -2^63 is the smallest 64-bit whole number and is kept,
    // while 2^63 is one past the largest and is refused. Where two fields are faulty, the field
    // order decides and not the edit order: zLo is reported although T_b is edited first.
    // Conversion comes before the checks, so A_cap from true becomes 1 and then fails the minimum
    // of 2.
    const Case cases[] = {
        // numbers
        { "number from true", { { "G_br", "true" } }, "G_br", "1.0", "" },
        { "number from false", { { "G_br", "false" } }, "G_br", "0.0", "" },
        { "number from a whole", { { "G_br", "90" } }, "G_br", "90.0", "" },
        { "number from a whole beyond 2^53 rounds", { { "G_br", "9007199254740993" } }, "G_br", "9007199254740992.0", "" },
        { "number from a big whole", { { "G_br", big } }, "G_br", "1.2345678901234568e+29", "" },
        { "number from a whole beyond the doubles", { { "G_br", huge } }, "G_br", "", fault ("G_br", "is too large.") },
        { "number from text", { { "G_br", "\"90\"" } }, "G_br", "", fault ("G_br", "is not a number.") },
        { "number from null", { { "G_br", "null" } }, "G_br", "", fault ("G_br", "is not a number.") },
        { "number from a list", { { "G_br", "[90.0]" } }, "G_br", "", fault ("G_br", "is not a number.") },
        // whole numbers
        { "whole from a fraction cuts toward zero", { { "A_cap", "3.9" } }, "A_cap", "3", "" },
        { "whole from a negative fraction", { { "W_prom", "-4.7" } }, "W_prom", "-4", "" },
        { "whole from true", { { "theta_snap", "true" } }, "theta_snap", "1", "" },
        { "whole from false", { { "theta_snap", "false" } }, "theta_snap", "0", "" },
        { "whole from -2^63 as a fraction", { { "W_prom", "-9223372036854775808.0" } }, "W_prom",
          "-9223372036854775808", "" },
        { "whole from 2^63 as a fraction", { { "W_prom", "9223372036854775808.0" } }, "W_prom", "",
          fault ("W_prom", "is too large.") },
        { "whole from a big whole", { { "W_prom", big } }, "W_prom", "", fault ("W_prom", "is too large.") },
        { "whole from text", { { "A_cap", "\"3\"" } }, "A_cap", "", fault ("A_cap", "is not a number.") },
        { "whole from an object", { { "A_cap", "{}" } }, "A_cap", "", fault ("A_cap", "is not a number.") },
        // text
        { "text", { { "paramsId", "\"mine\"" } }, "paramsId", "\"mine\"", "" },
        { "text from a number", { { "paramsId", "5" } }, "paramsId", "", fault ("paramsId", "is not text.") },
        // lists
        { "list of numbers takes wholes and true", { { "W", "[0, true, -0.25, -0.05, -0.25, -0.25, -0.25, -0.25, "
                                                            "-0.25, -0.25, -0.25, -0.25, -0.25]" } },
          "W", "[0.0, 1.0, -0.25, -0.05, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25]", "" },
        { "list of wholes cuts fractions", { { "sec_lengths", "[4.9, 8, true]" } }, "sec_lengths", "[4, 8, 1]", "" },
        { "list replaces the old contents", { { "sec_kernels", "[]" } }, "sec_kernels", "[]", "" },
        { "list that is no list", { { "PB", "5" } }, "PB", "", fault ("PB", "is not a list.") },
        { "list element that is no number", { { "sec_kernels", "[8, \"16\"]" } }, "sec_kernels", "",
          fault ("sec_kernels", "is not a number.") },
        { "list element too large", { { "sec_kernels", "[8, " + big + "]" } }, "sec_kernels", "",
          fault ("sec_kernels", "is too large.") },
        // presence
        { "missing field", { { "regrid_max", std::nullopt } }, "regrid_max", "", fault ("regrid_max", "is missing.") },
        { "missing paramsId", { { "paramsId", std::nullopt } }, "paramsId", "", fault ("paramsId", "is missing.") },
        { "first fault in field order wins", { { "T_b", "\"x\"" }, { "zLo", std::nullopt } }, "zLo", "",
          fault ("zLo", "is missing.") },
        { "field the version does not carry is not read", { { "relevel", "\"x\"" } }, "relevel_max", "8", "" },
        { "unknown keys are ignored", { { "colour", "\"blue\"" } }, "zLo", "-8.0", "" },
        { "the decoder key is not read", { { "decoder", "\"stage-a\"" } }, "T_d", "2.2", "" },
        // reading is followed by the checks
        { "A_cap from true then checked", { { "A_cap", "true" } }, "A_cap", "",
          "DecoderParams 'stage-ab-4': A_cap must be at least 2." },
        { "K_fill1 from true then checked", { { "K_fill1", "true" } }, "K_fill1", "",
          "DecoderParams 'stage-ab-4': K_fill1 and K_fill2 must be at least 2." },
    };
    for (const auto& c : cases)
    {
        const Json document = edited (document_of ("stage-ab-4"), c.edits);
        // Stays empty when from_json throws, which is what the refused rows expect.
        std::string written;
        const std::string message = params_error_of ([&]
        {
            const auto set = DecoderParams::from_json (document);
            // Changes a copy, so the set that was read stays as it was.
            DecoderParams later = set;
            later.relevel = 1; // written as version 7, so every field shows
            // Because relevel was just set to 1, its own text would say nothing about the reading.
            // The row that edits relevel therefore looks at relevel_max, which must still be 8.
            written = later.to_json().find (c.field)->dump();
        });
        EXPECT_EQ (message, c.message) << c.name;
        EXPECT_EQ (written, c.written) << c.name;
    }
}

TEST (ParamsReading, VersionOneDocumentsAreStageASets)
{
    const auto set = DecoderParams::from_json (document_of ("stage-a-2"));
    EXPECT_EQ (set.decoder, "stage-a");
    // Follows from the set's content: a stage-a set needs version 1, while setting relevel, as in
    // the test above, raises it to 7.
    EXPECT_EQ (set.required_version(), 1);
    // The bar-stage fields it does not carry are the defaults, and its check skips them.
    EXPECT_EQ (set.T_d, 1.0);
    EXPECT_EQ (set.rho, 0.25);
    EXPECT_EQ (set.kappa_dom, 0.6);
    EXPECT_EQ (set.lambda_isoB, 2.0);
    EXPECT_EQ (set.tau_B, 1.0);
    EXPECT_TRUE (set.LD1.empty());
    EXPECT_EQ (set.sec_kernels, (std::vector<std::int64_t> { 8, 16 }));
    EXPECT_EQ (set.sec_lengths, (std::vector<std::int64_t> { 4, 8, 16 }));
    EXPECT_EQ (set.en_hi_pct, 95.0);
    EXPECT_EQ (set.nm_drop_low, 0.15);
    // Stops the test on a wrong size, since the lines below index up to W[12].
    ASSERT_EQ (set.W.size(), 13u);
    EXPECT_EQ (set.W[0], 0.0);
    // The sum equals log (1.8), about 0.588. It is compared as a double with a small tolerance
    // because the order of the additions can change the last bits.
    EXPECT_DOUBLE_EQ (set.W[4], std::log (0.6) + std::log (3.0));
    // Equals log (0.03), about -3.507.
    EXPECT_DOUBLE_EQ (set.W[12], std::log (0.01) + std::log (3.0));
}

TEST (ParamsReading, DefaultSetIsStageAStart)
{
    // Built without from_json, so nothing has checked it yet; check is called separately below.
    const DecoderParams set;
    EXPECT_EQ (set.paramsId, "stage-a-start");
    EXPECT_EQ (set.decoder, "stage-a");
    EXPECT_EQ (set.required_version(), 1);
    EXPECT_EQ (set.T_b, 1.0);
    EXPECT_EQ (set.z0, -0.5);
    EXPECT_EQ (set.lambda_T, 50.0);
    EXPECT_TRUE (set.PB.empty());
    // Without its tables the default set does not pass its own checks.
    EXPECT_EQ (params_error_of ([&set] { set.check(); }),
               "DecoderParams 'stage-a-start': the table PB has 0 entries, not 256; "
               "the table UB has 0 entries, not 256; the table SKW has 0 entries, not 256.");
}

} // namespace
