/*
 * Pins the frame-rate table row by row and checks how text is turned into a row index. Callers
 * identify a rate by its index, so the order of the rows is as much under test as their contents.
 * Lookups outside the table must throw, whereas text that names no rate gives an empty result.
 */
#include "core/time/frame_rate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

TEST (FrameRateTable, HoldsTheSevenRatesInTheirFixedOrder)
{
    // The exact rate is the fraction num/den, while nominal is the whole number of frames a label
    // counts per second. Both 29.97 rows share 30000/1001 and nominal 30 and differ in the drop
    // flag.
    struct Row { const char* label; const char* id; int nominal; long long num; long long den; bool drop; const char* name; };
    const Row rows[] = {
        { "24", "24", 24, 24, 1, false, "24 fps" },
        { "25", "25", 25, 25, 1, false, "25 fps" },
        { "29.97 DF", "29.97df", 30, 30000, 1001, true, "29.97 fps DF" },
        { "29.97 NDF", "29.97", 30, 30000, 1001, false, "29.97 fps NDF" },
        { "30", "30", 30, 30, 1, false, "30 fps" },
        { "50", "50", 50, 50, 1, false, "50 fps" },
        { "60", "60", 60, 60, 1, false, "60 fps" },
    };
    // Fatal on a mismatch, because the loop below uses this count to index the seven local rows.
    ASSERT_EQ (velmora::frame_rate_count, 7);
    for (int i = 0; i < velmora::frame_rate_count; ++i)
    {
        const auto& r = velmora::frame_rate_info (i);
        const auto& want = rows[i];
        EXPECT_EQ (r.label, want.label) << "row " << i;
        EXPECT_EQ (r.id, want.id) << "row " << i;
        EXPECT_EQ (r.nominal, want.nominal) << "row " << i;
        EXPECT_EQ (r.numerator, want.num) << "row " << i;
        EXPECT_EQ (r.denominator, want.den) << "row " << i;
        EXPECT_EQ (r.drop, want.drop) << "row " << i;
        EXPECT_EQ (velmora::frame_rate_name (i), want.name) << "row " << i;
        // Compared without a tolerance: the result must be the very double that dividing the two
        // integers gives.
        EXPECT_EQ (velmora::frame_rate_fps (i), static_cast<double> (want.num) / static_cast<double> (want.den)) << "row " << i;
    }
    EXPECT_NEAR (velmora::frame_rate_fps (2), 29.97003, 1e-5);
}

TEST (FrameRateTable, RefusesAnIndexOutsideTheTable)
{
    // The valid indices are 0 to 6, so -1 and 7 are the nearest ones outside.
    for (const int index : { -1, 7, 1000 })
    {
        EXPECT_THROW ((void) velmora::frame_rate_info (index), std::out_of_range) << index;
        EXPECT_THROW ((void) velmora::frame_rate_name (index), std::out_of_range) << index;
        EXPECT_THROW ((void) velmora::frame_rate_fps (index), std::out_of_range) << index;
    }
}

TEST (ParseFrameRate, AcceptsIdsLabelsNamesAndTheDropAliasExactly)
{
    struct Case { const char* name; std::string text; int expected; }; // -1: refused
    // Matching is case-sensitive and allows no variation inside the text: "29.97df" and "29.97 DF"
    // both name row 2, but "29.97DF" mixes the two forms and is refused. Blanks and tabs around
    // the text are dropped, a newline is not.
    const Case cases[] = {
        { "id 24", "24", 0 },
        { "name 25", "25 fps", 1 },
        { "drop id", "29.97df", 2 },
        { "drop label", "29.97 DF", 2 },
        { "drop name", "29.97 fps DF", 2 },
        { "drop alias", "29.97 drop", 2 },
        { "non-drop id", "29.97", 3 },
        { "non-drop label", "29.97 NDF", 3 },
        { "non-drop name", "29.97 fps NDF", 3 },
        { "id 60 with blanks and tabs", " \t60\t ", 6 },
        { "name 50", "50 fps", 5 },
        { "drop id in capitals", "29.97DF", -1 },
        { "drop label in small letters", "29.97 df", -1 },
        { "drop label without blank", "29.97DF", -1 },
        { "non-drop label without blank", "29.97NDF", -1 },
        { "drop alias in capitals", "29.97 DROP", -1 },
        { "name in capitals", "30 FPS", -1 },
        { "other rate", "23.976", -1 },
        { "empty", "", -1 },
        { "inner double blank", "29.97  DF", -1 },
        { "newline is not trimmed", "25\n", -1 },
    };
    for (const auto& c : cases)
    {
        const auto got = velmora::parse_frame_rate (c.text);
        if (c.expected < 0)
            EXPECT_FALSE (got.has_value()) << c.name;
        else
        {
            // Fatal, so that the next line does not read an empty optional.
            ASSERT_TRUE (got.has_value()) << c.name;
            EXPECT_EQ (*got, c.expected) << c.name;
        }
    }
}

} // namespace
