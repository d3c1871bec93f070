/*
 * Checks the text that lane results are written as, character by character and not through a JSON
 * parser, so member order, number format and missing whitespace are all part of what is fixed. The
 * whole document is compared once for empty lanes; filled lanes are then searched for the
 * fragments that matter. The two helpers below it, one for a list and one for a single number, are
 * tested on their own.
 */
#include "worker/features/lanes_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

TEST (LanesJson, EmptyLanesGiveTheExactDocument)
{
    // A lane without hits keeps both of its lists, so a reader can index every lane without first
    // asking whether it exists.
    EXPECT_EQ (velmora::lanes_to_json ({}, velmora::LaneParams {}),
               "{\"schema\":\"velmora.lanes\",\"version\":1,\"paramsId\":\"lanes-3\",\"sampleRate\":22050,"
               "\"hop\":{\"kick\":256,\"snare\":256,\"hihat\":256,\"bass\":256,\"all\":64},"
               "\"lanes\":{\"kick\":{\"t\":[],\"strength\":[]},\"snare\":{\"t\":[],\"strength\":[]},"
               "\"hihat\":{\"t\":[],\"strength\":[]},\"bass\":{\"t\":[],\"strength\":[]},"
               "\"all\":{\"t\":[],\"strength\":[]}}}");
}

TEST (LanesJson, ListsAreWrittenWithoutSpaces)
{
    velmora::LaneSet lanes;
    lanes.kick = { { 0.0, 0.01161, 12.345678 }, { 1.0, 0.5, 0.0001 } };
    lanes.all = { { 0.5 }, { 0.25 } };
    const std::string text = velmora::lanes_to_json (lanes, velmora::LaneParams {});
    EXPECT_NE (text.find ("\"kick\":{\"t\":[0.0,0.01161,12.345678],\"strength\":[1.0,0.5,0.0001]}"), std::string::npos)
        << text;
    // The three closing braces end the lane, the lanes object and the document, which also proves
    // that "all" is written last.
    EXPECT_NE (text.find ("\"all\":{\"t\":[0.5],\"strength\":[0.25]}}}"), std::string::npos) << text;
    EXPECT_EQ (text.find (' '), std::string::npos);
    EXPECT_NE (text.back(), '\n');
}

TEST (LanesJson, NumberListsAppend)
{
    std::string text = "x=";
    velmora::append_number_list (text, std::vector<double> { -1.5, 2.0 });
    // An empty list still writes its brackets, and a second call continues the same string without
    // clearing it or adding a separator.
    velmora::append_number_list (text, {});
    EXPECT_EQ (text, "x=[-1.5,2.0][]");
}

TEST (PythonFloat, ShortestDigitsInPlainPositionalForm)
{
    struct Case
    {
        const char* name;
        double x;
        const char* text;
    };
    // The sign of zero is dropped, and digits beyond the shortest form are filled with zeros:
    // 1.2345678901234568e17 has 17 digits, so an eighteenth, 0, precedes the point.
    const Case cases[] = {
        { "zero", 0.0, "0.0" },
        { "minus zero", -0.0, "0.0" },
        { "one", 1.0, "1.0" },
        { "half", 0.5, "0.5" },
        { "a tenth", 0.1, "0.1" },
        { "minus two and a half", -2.5, "-2.5" },
        { "lane time", 12.345678, "12.345678" },
        { "one hop", 0.01161, "0.01161" },
        { "smallest strength", 0.0001, "0.0001" },
        { "no exponent for small values", 1e-7, "0.0000001" },
        { "no exponent for large values", 1e16, "10000000000000000.0" },
        { "large with digits", 1.2345678901234568e17, "123456789012345680.0" },
        { "whole", 22050.0, "22050.0" },
        { "a third", 1.0 / 3.0, "0.3333333333333333" },
        { "negative tiny", -1.5e-10, "-0.00000000015" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::python_float (c.x), c.text) << c.name;

    // The longest text a double can need still fits.
    const std::string smallest = velmora::python_float (4.9406564584124654e-324);
    // The shortest form of this value is 5e-324: "0." takes 2 characters, then come 323 zeros and
    // the single digit 5, 326 in all.
    EXPECT_EQ (smallest.size(), 2u + 323u + 1u);
    EXPECT_EQ (smallest.substr (smallest.size() - 2), "05");
}

} // namespace
