// Marker flags: stacks, the three kinds of box, the left-hanging last flag, line levels, the
// hit test, measured widths and the cache.

#include "core/editor/marker_flags.h"

#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using velmora::EditorModel;
using velmora::MarkerFlag;

// A 100 s song over 1000 pixels: 10 pixels a second.
EditorModel model_with_markers (const std::vector<std::pair<double, std::string>>& markers)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (25), 0.0, 1.0, 100.0);
    // Ids start at 1 but marker indices at 0. The tests pass markers in time order, so an index in
    // their expectations matches the position in the argument even after the model sorts.
    std::int64_t id = 1;
    for (const auto& [t, name] : markers)
    {
        velmora::Cue cue;
        cue.id = id++;
        cue.t = t;
        cue.name = name;
        map.cues.push_back (cue);
    }
    return velmora::test::model_of (map);
}

// Gives every "more" label the same width whatever the number of hidden markers, so the layout
// cases do not depend on text measuring.
std::function<double (std::uint64_t)> fixed_more (double width)
{
    return [width] (std::uint64_t) { return width; };
}

TEST (MarkerFlags, BoxesByTheRoomBeforeTheNextFlag)
{
    struct Case
    {
        const char* name;
        std::vector<double> xs;
        std::vector<double> widths;
        double view;
        double more;
        std::vector<std::pair<int, double>> flags; ///< kind and width of each
        std::vector<bool> left;
    };
    // Kinds are 0 full, 1 cut and 2 stub. A full box is the name plus 12 pixels, and the room is
    // the distance to the next flag less 2. With flags at 0 and 100 in a view of 105, the last has
    // 100 - 52 - 2 = 46 pixels on its left, enough for a cut name. At 60 in a view of 70 the left
    // offers 6, less than the 7 of a stub on the right.
    const Case cases[] = {
        { "full where it fits", { 0.0, 100.0 }, { 40.0, 40.0 }, 1000.0, 0.0, { { 0, 52.0 }, { 0, 52.0 } }, { false, false } },
        { "40 pixels in 30: a stub", { 0.0, 32.0 }, { 40.0, 40.0 }, 1000.0, 0.0, { { 2, 7.0 }, { 0, 52.0 } }, { false, false } },
        { "40 pixels in 34: cut", { 0.0, 36.0 }, { 40.0, 40.0 }, 1000.0, 0.0, { { 1, 34.0 }, { 0, 52.0 } }, { false, false } },
        { "name 40, more label 15, room 40: cut", { 0.0, 0.0, 42.0 }, { 40.0, 40.0, 40.0 }, 1000.0, 15.0, { { 1, 40.0 }, { 0, 52.0 } }, { false, false } },
        { "an empty name alone: a stub", { 10.0 }, { 0.0 }, 1000.0, 0.0, { { 2, 7.0 } }, { false } },
        { "a stub is at least 1 pixel", { 10.0, 10.6 + 1.0 }, { 40.0, 40.0 }, 1000.0, 0.0, { { 2, 1.0 }, { 0, 52.0 } }, { false, false } },
        { "the last flag hangs left", { 100.0, 990.0 }, { 40.0, 40.0 }, 1000.0, 0.0, { { 0, 52.0 }, { 0, 52.0 } }, { false, true } },
        { "a cut on the left beats a stub on the right", { 0.0, 100.0 }, { 40.0, 40.0 }, 105.0, 0.0, { { 0, 52.0 }, { 1, 46.0 } }, { false, true } },
        { "a narrower left stub does not", { 0.0, 60.0 }, { 40.0, 40.0 }, 70.0, 0.0, { { 0, 52.0 }, { 2, 7.0 } }, { false, false } },
    };
    for (const Case& c : cases)
    {
        const auto flags = velmora::layout_flags (c.xs, c.widths, c.view, {}, fixed_more (c.more));
        // A wrong count has to stop the test here, because the loop indexes the expected lists by
        // the actual number of flags.
        ASSERT_EQ (flags.size(), c.flags.size()) << c.name;
        for (std::size_t i = 0; i < flags.size(); ++i)
        {
            EXPECT_EQ (flags[i].kind, c.flags[i].first) << c.name << ", flag " << i;
            EXPECT_DOUBLE_EQ (flags[i].width, c.flags[i].second) << c.name << ", flag " << i;
            EXPECT_EQ (flags[i].left, c.left[i]) << c.name << ", flag " << i;
        }
    }
}

TEST (MarkerFlags, ThreeMarkersOnOnePixelStackUnderTheSelectedName)
{
    // At 10 pixels a second the first three fall at 500, 500.1 and 500.2, which share one pixel.
    // "Outro" at 800 leaves the stack room for a full box.
    auto model = model_with_markers ({ { 50.0, "Intro" }, { 50.01, "Kick" }, { 50.02, "Drop" }, { 80.0, "Outro" } });
    const auto& flags = model.marker_flags();
    ASSERT_EQ (flags.size(), 2u);
    EXPECT_EQ (flags[0].x, 500.0);
    EXPECT_EQ (flags[0].more, 2u);
    EXPECT_EQ (velmora::more_label (flags[0].more), "+2");
    EXPECT_EQ (velmora::more_label (0), "");
    EXPECT_EQ (flags[0].representative, 0u);
    // Without a measurer each character takes 8 pixels, so "Intro" is 40 and "+2" is 16. With the
    // gap of 5 and the padding of 12 the box is 73 pixels wide.
    EXPECT_DOUBLE_EQ (flags[0].width, 40.0 + 16.0 + 5.0 + 12.0) << "the name, +2 and the gap";
    EXPECT_EQ (model.stack_at (503.0), (std::vector<std::uint64_t> { 0, 1, 2 }));

    model.selectedBits = { 0, 0, 1, 0 };
    ++model.markerChangeCount; // what a selection change does
    // A selected marker takes over the stack's name from the first one, and flag_at then returns
    // it, so a click hits the marker whose name is shown.
    EXPECT_EQ (model.marker_flags()[0].representative, 2u);
    EXPECT_TRUE (model.marker_flags()[0].selected);
    EXPECT_EQ (model.flag_at (501.0), 2u);
}

TEST (MarkerFlags, LineLevelsCountNeighboursAndRaiseASelectedLine)
{
    // 4 pixels apart, then a last marker 8 pixels after its neighbour, then one alone at the end.
    auto model = model_with_markers ({ { 50.0, "A" }, { 50.4, "B" }, { 60.0, "C" }, { 60.8, "D" }, { 90.0, "E" } });
    std::vector<int> levels;
    for (const MarkerFlag& flag : model.marker_flags())
        levels.push_back (flag.level);
    // The lines stand at 500, 504, 600, 608 and 900. A gap of 4 pixels gives level 0, one of 8
    // gives level 1, and a line standing clear gets level 2.
    EXPECT_EQ (levels, (std::vector<int> { 0, 0, 1, 1, 2 })) << "the last marker has no gap after it";

    // Selecting B raises its line from 0 to 1, while its unselected neighbour A stays at 0.
    model.selectedBits = { 0, 1, 0, 0, 0 };
    ++model.markerChangeCount;
    EXPECT_EQ (model.marker_flags()[0].level, 0);
    EXPECT_EQ (model.marker_flags()[1].level, 1);

    // With both selected, A is raised first. B is 4 pixels away and stays down, so two raised
    // lines do not crowd each other.
    model.selectedBits = { 1, 1, 0, 0, 0 };
    ++model.markerChangeCount;
    EXPECT_EQ (model.marker_flags()[0].level, 1);
    EXPECT_EQ (model.marker_flags()[1].level, 0) << "within 5 pixels of a raised line";

    model.zoom_around (10.0, 55.0); // 100 pixels a second; A and D stay crowded by neighbours outside
    model.set_view_start (50.2);
    ASSERT_FALSE (model.marker_flags().empty());
    // The view starts at 50.2 s, which puts A at pixel -20 and B at pixel 20. The first flag is
    // therefore B, and its index still counts A.
    EXPECT_EQ (model.marker_flags()[0].first, 1u);
    EXPECT_EQ (model.marker_flags()[0].level, 2) << "40 pixels from A, which is out of view";
}

TEST (MarkerFlags, HitTestSixPixelsFromALine)
{
    auto model = model_with_markers ({ { 50.0, "" }, { 80.0, "Long name here" } });
    struct Case
    {
        const char* name;
        double px;
        bool hit;
        std::uint64_t marker;
    };
    // The empty name gives a stub 7 pixels wide from 500, so 507 is its edge. The long name has 14
    // characters, making a box of 112 + 12 = 124 pixels from 800, and 850 lies inside it.
    const Case cases[] = {
        { "inside the stub", 507.0, true, 0 },
        { "6 pixels before the line", 494.0, true, 0 },
        { "7 pixels before the line", 493.0, false, 0 },
        { "inside a full box", 850.0, true, 1 },
        { "no number", std::numeric_limits<double>::quiet_NaN(), false, 0 },
    };
    for (const Case& c : cases)
    {
        const auto marker = model.flag_at (c.px);
        EXPECT_EQ (marker.has_value(), c.hit) << c.name;
        // An unexpected miss has already been reported above. This check keeps the test from
        // reading an empty optional afterwards.
        if (marker && c.hit)
        {
            EXPECT_EQ (*marker, c.marker) << c.name;
        }
    }
    EXPECT_TRUE (model.stack_at (300.0).empty());

    // A cut name without a more label is hit only on its first 10 pixels.
    auto cut = model_with_markers ({ { 50.0, "Forty pixels" }, { 54.0, "B" } });
    // The name needs 96 + 12 = 108 pixels but has 540 - 500 - 2 = 38, so it is cut. Pixel 515 is
    // inside the drawn box and still misses.
    ASSERT_EQ (cut.marker_flags()[0].kind, 1);
    EXPECT_TRUE (cut.flag_at (510.0));
    EXPECT_EQ (cut.flag_at (515.0), std::nullopt);
}

TEST (MarkerFlags, TextWidthsComeFromTheMeasurerOrEightPixelsACodePoint)
{
    auto model = model_with_markers ({});
    EXPECT_EQ (model.text_width ("Verse"), 40.0);
    // Counting bytes would give 80 pixels here, so this case shows that code points are counted.
    EXPECT_EQ (model.text_width ("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), 40.0) << "five two-byte letters";
    EXPECT_EQ (model.text_width (""), 0.0);

    int calls = 0;
    const auto counts = model.markerChangeCount;
    // A new measurer makes old widths and layouts stale: the change count rises, and the 40 pixels
    // already returned for "Verse" must give way to 15. The call counter then shows that repeats
    // are answered from memory.
    model.set_text_measurer ([&calls] (std::string_view text) {
        ++calls;
        return 3.0 * static_cast<double> (text.size());
    });
    EXPECT_GT (model.markerChangeCount, counts);
    EXPECT_EQ (model.text_width ("Verse"), 15.0);
    EXPECT_EQ (model.text_width ("Verse"), 15.0);
    EXPECT_EQ (calls, 1) << "measured once";
}

TEST (MarkerFlags, TheCacheIsKeptOnAPlayheadChangeAndRebuiltOnAScroll)
{
    auto model = model_with_markers ({ { 50.0, "A" }, { 70.0, "B" } });
    model.zoom_around (50.0, 50.0);
    // This call fills the cache and has to come before the bits change. The window is 25 s to 75 s
    // at 20 pixels a second, so A stands at pixel 500.
    const double x = model.marker_flags()[0].x;

    // Bits changed behind the model's back show whether the flags were laid out again.
    model.selectedBits = { 1, 0 };
    // 60 s is inside the window, so the playhead moves without scrolling and the old flags stay
    // valid.
    model.set_playhead (60.0);
    EXPECT_FALSE (model.marker_flags()[0].selected);
    // The shift is 50 / 1000 = 0.05 s, exactly one pixel. Even that small a scroll must lay the
    // flags out again, now with the changed bits.
    model.set_view_start (model.viewStart + model.visibleSeconds / model.widthPixels);
    EXPECT_TRUE (model.marker_flags()[0].selected);
    EXPECT_DOUBLE_EQ (model.marker_flags()[0].x, x - 1.0);
}

TEST (MarkerFlags, WhileDraggingTheMovedMarkersShowAtTheirNewTimes)
{
    auto model = model_with_markers ({ { 50.0, "A" }, { 60.0, "B" }, { 70.0, "C" } });
    model.selectedBits = { 1, 0, 0 };
    ++model.markerChangeCount;
    EXPECT_EQ (model.flags_while_dragging().size(), 3u) << "no move: the window's flags";

    // The drag is set without raising the change count, so the flags during a drag must follow the
    // drag state and not the cached layout.
    model.markerDrag.active = true;
    model.markerDrag.shift = 10.0; // A onto B's pixel
    const auto flags = model.flags_while_dragging();
    ASSERT_EQ (flags.size(), 2u);
    EXPECT_EQ (flags[0].x, 600.0);
    EXPECT_EQ (flags[0].more, 1u);
    // A moves by 10 s from pixel 500 to 600, where B already is. It keeps index 0 and supplies the
    // stack's name, while C stays alone at index 2.
    EXPECT_EQ (flags[0].first, 0u) << "the moved marker leads its stack";
    EXPECT_EQ (flags[0].representative, 0u);
    EXPECT_TRUE (flags[0].selected);
    EXPECT_EQ (flags[1].first, 2u);
    EXPECT_FALSE (flags[1].selected);

    // A would land at 110 s, pixel 1100, and is left out. The count is two again, but now the
    // flags are B and C, each on its own.
    model.markerDrag.shift = 60.0; // A past the song's end leaves the window
    EXPECT_EQ (model.flags_while_dragging().size(), 2u);
}

} // namespace
