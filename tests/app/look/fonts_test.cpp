#include "app/look/Look.h"

#include <gtest/gtest.h>

namespace
{

using vm_app::Look;

TEST (LookFonts, TheFourEmbeddedFacesLoad)
{
    const auto& faces = Look::typefaces();
    for (size_t i = 0; i < faces.size(); ++i)
        ASSERT_NE (faces[i], nullptr) << i;
    EXPECT_EQ (faces[0]->getName(), "IBM Plex Sans");
    EXPECT_TRUE (faces[3]->getName().contains ("Condensed")) << faces[3]->getName();
    // The four are distinct faces, not one face asked for four times.
    EXPECT_NE (faces[0], faces[1]);
    EXPECT_NE (faces[1]->getStyle() + faces[1]->getName(), faces[2]->getStyle() + faces[2]->getName());
}

TEST (LookFonts, WeightsPickTheirFaceAndOthersGiveRegular)
{
    const auto& faces = Look::typefaces();
    struct Case { int weight; size_t face; };
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 0 }, { -1, 0 }, { 3, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (Look::uiFont (12.0f, c.weight).getTypefacePtr(), faces[c.face]) << c.weight;
    EXPECT_EQ (Look::condensedFont (12.0f).getTypefacePtr(), faces[3]);
}

TEST (LookFonts, HeightsThatRoundAlikeShareOneCacheEntry)
{
    // The entry keeps the height it was first made with: equal heights prove a shared entry.
    const auto first = Look::uiFont (13.004f, 1);
    const auto second = Look::uiFont (13.0049f, 1);
    EXPECT_EQ (first.getHeight(), second.getHeight());
    EXPECT_FLOAT_EQ (second.getHeight(), 13.004f);
    EXPECT_FLOAT_EQ (Look::uiFont (13.006f, 1).getHeight(), 13.006f);
    EXPECT_FLOAT_EQ (Look::uiFont (13.004f, 2).getHeight(), 13.004f);
    EXPECT_EQ (Look::uiFont (12.0f, 1), Look::uiFont (12.0f, 1));
}

TEST (LookFonts, TextMeasuresWithThePlexMetrics)
{
    // A wider face for the same height: Plex's medium is wider than its condensed medium.
    const auto medium = Look::uiFont (12.0f, 1).getStringWidthFloat ("Snap: Off");
    const auto condensed = Look::condensedFont (12.0f).getStringWidthFloat ("Snap: Off");
    EXPECT_GT (medium, 0.0f);
    EXPECT_LT (condensed, medium);
    EXPECT_FLOAT_EQ (Look::uiFont (12.0f).getHeight(), 12.0f);
}

} // namespace
