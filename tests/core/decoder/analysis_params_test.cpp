/*
 * Checks which parameter set params_for_analysis picks for the "views" member of a manifest, and
 * that other values are refused with one fixed message and code. Each case adds its value to the
 * same small manifest.
 */
#include "core/decoder/analysis_params.h"

#include "core/decoder/decode_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using velmora::Json;

TEST (AnalysisParams, ViewsChooseTheBuiltInSet)
{
    const std::string refused = "The manifest of the analysis says it has views other than 1 or 3.";
    struct Case
    {
        const char* name;
        std::optional<std::string> views; ///< JSON text; none for absent
        std::string set;                  ///< "" when refused
    };
    // The kind of number counts, not just its value: 3 is taken and 3.0 is refused. The big whole
    // ends in 3 but does not fit 64 bits, so it must not be cut down to an accepted value.
    const Case cases[] = {
        { "absent means one view", std::nullopt, "stage-ab-4" },
        { "one view", "1", "stage-ab-4" },
        { "three views", "3", "stage-ab-6" },
        { "3.0 is refused", "3.0", "" },
        { "1.0 is refused", "1.0", "" },
        { "two views", "2", "" },
        { "no views", "0", "" },
        { "text", "\"3\"", "" },
        { "null", "null", "" },
        { "true", "true", "" },
        { "big whole", "300000000000000000000000000003", "" },
    };
    for (const auto& c : cases)
    {
        Json manifest = Json::parse (R"({"analysisKey": "cfe2-cft5-0123abcd", "files": {}})", 65);
        // An absent member and a null differ: without "views" one view is assumed, while null is
        // refused.
        if (c.views)
            manifest.set ("views", Json::parse (*c.views, 65));
        try
        {
            // If a value that should be refused is accepted, the next check compares its paramsId
            // with "" and fails.
            const auto set = velmora::params_for_analysis (manifest);
            EXPECT_EQ (set.paramsId, c.set) << c.name;
            EXPECT_EQ (set.decoder, "full") << c.name;
        }
        catch (const velmora::DecodeError& e)
        {
            EXPECT_EQ (c.set, "") << c.name << ": " << e.what();
            EXPECT_EQ (std::string (e.what()), refused) << c.name;
            EXPECT_EQ (e.code, "E_IO") << c.name;
        }
    }
}

} // namespace
