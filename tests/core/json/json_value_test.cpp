/*
 * Checks the Json value itself: its kinds, accessors, changes to objects, depth, equality and
 * moves. Values are built directly or, where a literal is shorter, with Json::parse at a limit of
 * 65. Using a value as the wrong kind must throw a std::logic_error, whose text is caught and
 * compared. Kind comes before value throughout, so 2 and 2.0 are different values even though they
 * are the same number.
 */
#include "core/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using velmora::Json;

// Runs f and returns the text of the std::logic_error it throws. A call that does not throw gives
// "(no error)", which matches no expected text and so shows up in the failure message.
std::string logic_error_text (const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        return e.what();
    }
    return "(no error)";
}

TEST (JsonKinds, WholeAndFractionStayApart)
{
    const Json two (2);
    const Json two_point_zero (2.0);
    EXPECT_EQ (two.kind(), Json::Kind::whole);
    EXPECT_EQ (two_point_zero.kind(), Json::Kind::fraction);
    EXPECT_NE (two, two_point_zero);
    EXPECT_EQ (two.dump(), "2");
    // The ".0" keeps the kind in the text: read back, "2.0" is a fraction again and "2" a whole
    // number.
    EXPECT_EQ (two_point_zero.dump(), "2.0");
    EXPECT_EQ (Json().kind(), Json::Kind::null);
    // A string literal also converts to bool in C++; the kind must still be text.
    EXPECT_EQ (Json ("a").kind(), Json::Kind::text);
    EXPECT_EQ (Json::list().kind(), Json::Kind::list);
    EXPECT_EQ (Json::object().kind(), Json::Kind::object);
}

TEST (JsonAccess, WrongKindNamesTheKindWanted)
{
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    // The calls below capture these values by reference, so they are declared first and outlive
    // the table.
    const Json three_point_zero (3.0);
    const Json whole (3);
    const Json text ("x");
    // The accessors do not convert: as_int refuses 3.0 although it is integral, and as_big_integer
    // refuses a number small enough for 64 bits.
    const Case cases[] = {
        { "as_int of 3.0", [&] { (void) three_point_zero.as_int(); }, "Json: the value is not a whole number of 64 bits." },
        { "as_double of a whole", [&] { (void) whole.as_double(); }, "Json: the value is not a number with a fraction." },
        { "as_bool of text", [&] { (void) text.as_bool(); }, "Json: the value is not true or false." },
        { "as_text of a whole", [&] { (void) whole.as_text(); }, "Json: the value is not text." },
        { "as_big_integer of a whole", [&] { (void) whole.as_big_integer(); }, "Json: the value is not a large whole number." },
        { "as_list of text", [&] { (void) text.as_list(); }, "Json: the value is not a list." },
        { "as_object of text", [&] { (void) text.as_object(); }, "Json: the value is not an object." },
        { "as_number of text", [&] { bool lost; (void) text.as_number (lost); }, "Json: the value is not a number." },
        { "set on a list", [&] { Json l = Json::list(); l.set ("a", 1); }, "Json: the value is not an object." },
        { "erase on null", [&] { Json n; n.erase ("a"); }, "Json: the value is not an object." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (logic_error_text (c.call), c.text) << c.name;
}

TEST (JsonAccess, AsNumberReportsOnlyNumbersBeyondTheDoubleRange)
{
    // Starts as true, so the first check shows that as_number writes false and does not merely
    // leave the flag alone.
    bool lost = true;
    EXPECT_EQ (Json (7).as_number (lost), 7.0);
    EXPECT_FALSE (lost);
    EXPECT_EQ (Json (0.5).as_number (lost), 0.5);
    EXPECT_FALSE (lost);

    // 25 digits are more than a double can hold exactly, but rounding does not count as lost; only
    // leaving the range does.
    const auto big25 = Json::parse ("1234567890123456789012345", 65);
    ASSERT_EQ (big25.kind(), Json::Kind::big_whole);
    EXPECT_EQ (big25.as_number (lost), 1234567890123456789012345.0);
    EXPECT_FALSE (lost);

    // 10^399 is past the largest double, about 1.8 * 10^308, so the result is infinity with the
    // sign of the number.
    const std::string digits400 = "1" + std::string (399, '0');
    EXPECT_EQ (Json::parse (digits400, 65).as_number (lost), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (lost);
    EXPECT_EQ (Json::parse ("-" + digits400, 65).as_number (lost), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE (lost);
}

TEST (JsonObjects, SetReplacesInPlaceAndEraseKeepsOrder)
{
    Json o = Json::object();
    o.set ("a", 1);
    o.set ("b", 2);
    // a keeps its first place and only its value changes.
    o.set ("a", 3);
    EXPECT_EQ (o.dump(), "{\"a\": 3, \"b\": 2}");

    Json p = Json::parse (R"({"a": 1, "b": 2, "c": 3})", 65);
    EXPECT_TRUE (p.erase ("b"));
    EXPECT_EQ (p.dump(), "{\"a\": 1, \"c\": 3}");
    // The result says whether a member was removed; a missing name is no error.
    EXPECT_FALSE (p.erase ("zz"));
    EXPECT_EQ (p.dump(), "{\"a\": 1, \"c\": 3}");

    ASSERT_NE (p.find ("c"), nullptr);
    EXPECT_EQ (p.find ("c")->as_int(), 3);
    EXPECT_EQ (p.find ("b"), nullptr);
    // On a value that is not an object find returns null, where set and erase throw.
    EXPECT_EQ (Json::list().find ("a"), nullptr);
    EXPECT_EQ (Json ("a").find ("a"), nullptr);
    EXPECT_EQ (Json().find ("a"), nullptr);
}

TEST (JsonDepth, CountsNestedContainers)
{
    // Plain values count 0 and an empty list already counts 1.
    EXPECT_EQ (Json (1).depth(), 0u);
    EXPECT_EQ (Json ("x").depth(), 0u);
    EXPECT_EQ (Json::list().depth(), 1u);
    EXPECT_EQ (Json::parse ("[1, 2]", 65).depth(), 1u);
    EXPECT_EQ (Json::parse ("[[]]", 65).depth(), 2u);
    EXPECT_EQ (Json::parse (R"({"a": [1, 2]})", 65).depth(), 2u);
}

TEST (JsonEquality, ComparesKindThenPayloadInOrder)
{
    // Members are compared in order, so the same pairs in another order are unequal.
    EXPECT_NE (Json::parse (R"({"a": 1, "b": 2})", 65), Json::parse (R"({"b": 2, "a": 1})", 65));
    EXPECT_EQ (Json::parse (R"({"a": [1, 2.5, "x"]})", 65), Json::parse (R"({"a": [1, 2.5, "x"]})", 65));
    const Json nan (std::numeric_limits<double>::quiet_NaN());
    // Fractions compare as doubles do: NaN differs even from itself, and the two zeros are equal.
    EXPECT_NE (nan, nan);
    EXPECT_EQ (Json (0.0), Json (-0.0));
    EXPECT_NE (Json (0), Json (0.0));
    EXPECT_NE (Json::parse ("[1]", 65), Json::parse ("[1, 1]", 65));
}

TEST (JsonValue, MovedFromContainerIsEmptyOfTheSameKind)
{
    Json l = Json::parse ("[1, 2]", 65);
    Json taken = std::move (l);
    // The value moved from is still a list, so as_list works on it and gives an empty one.
    EXPECT_EQ (l.kind(), Json::Kind::list); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE (l.as_list().empty());
    EXPECT_EQ (taken.as_list().size(), 2u);
}

} // namespace
