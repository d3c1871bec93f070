// Grid density of a window and the status line of a time.

#include "core/editor/editor_model.h"
#include "core/editor/playhead_status.h"

#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using velmora::EditorModel;
using velmora::test::BarSpec;

TEST (GridDensity, WithoutASongTheWidthForBoth)
{
    // With no song there are no beats to measure, so the full width stands for both spacings. That
    // counts as roomy: lines and numbers are on and each bar is labelled.
    const EditorModel model;
    const auto density = model.grid_density_for (0.0, 10.0, 640.0);
    EXPECT_EQ (density.beatPixels, 640.0);
    EXPECT_EQ (density.barPixels, 640.0);
    EXPECT_TRUE (density.beatLines && density.beatNumbers && density.barNumbers);
    EXPECT_EQ (density.barLabelStep, 1u);
}

TEST (GridDensity, PixelsOfBeatsAndBarsAndTheLabelStep)
{
    // A pickup of one beat, then twelve bars of 2 s: beats 0.5 s apart.
    std::vector<BarSpec> specs (13);
    // The one pickup beat starts at -0.5 s, which puts the first full bar at 0.0 s and gives it
    // index 1, the value each case expects for firstFullBar.
    specs[0] = { 1, 4, 4, "pickup" };
    const auto model = velmora::test::model_of (velmora::test::build_map (specs, -0.5, 0.5, 24.0), 1200.0);
    // The widths follow from the pixels per second: 1200 / 24 = 50 makes a 2 s bar 100 wide and a
    // 0.5 s beat 25. Over 800 s it is 1.5, so bars are 3 wide and a label on each fourth bar
    // leaves 12 pixels between labels. In the last case even a step of 1 << 20 leaves only about
    // one pixel, so the step stops growing before the labels have room.
    struct Case
    {
        const char* name;
        double start, length;
        double bar, beat;
        bool lines, numbers, barNumbers;
        std::uint64_t step;
    };
    const Case cases[] = {
        { "twelve bars in 1200 pixels", 0.0, 24.0, 100.0, 25.0, true, true, true, 1 },
        { "a window inside one bar", 2.5, 1.0, 2400.0, 600.0, true, true, true, 1 },
        { "bars 3 pixels wide", 0.0, 800.0, 3.0, 0.75, false, false, false, 4 },
        { "bars a millionth of a pixel wide", 0.0, 2.4e9, 1e-6, 2.5e-7, false, false, false, 1u << 20 },
    };
    for (const Case& c : cases)
    {
        const auto d = model.grid_density_for (c.start, c.length, 1200.0);
        // The tolerance grows with the expected value, since the widths run from 2400 down to
        // 2.5e-7; a fixed one would be too loose for the small ones.
        EXPECT_NEAR (d.barPixels, c.bar, c.bar * 1e-9) << c.name;
        EXPECT_NEAR (d.beatPixels, c.beat, c.beat * 1e-9) << c.name;
        EXPECT_EQ (d.beatLines, c.lines) << c.name;
        EXPECT_EQ (d.beatNumbers, c.numbers) << c.name;
        EXPECT_EQ (d.barNumbers, c.barNumbers) << c.name;
        EXPECT_EQ (d.barLabelStep, c.step) << c.name;
        EXPECT_EQ (d.firstFullBar, 1u) << c.name;
    }
    // No scale can be worked out from a length of 0, so the bar width falls back to the full
    // width, as it does without a song.
    EXPECT_EQ (model.grid_density_for (0.0, 0.0, 1200.0).barPixels, 1200.0) << "a window of no length";
}

TEST (GridDensity, WithoutBarsTheBeatsInTheWindowCount)
{
    auto map = velmora::test::build_map (std::vector<BarSpec> (5), 0.0, 0.5, 10.0);
    // Only the bars are emptied; the 20 beats stay, so the density has to come from them.
    map.bars = std::make_shared<const std::vector<velmora::Bar>>();
    const auto model = velmora::test::model_of (map);
    // The window shows 100 pixels per second and the beats are 0.5 s apart, which gives 50. The
    // window from 0.1 to 0.4 s holds no beat, so there is no spacing to measure and the full width
    // is returned.
    EXPECT_DOUBLE_EQ (model.grid_density_for (0.0, 10.0, 1000.0).beatPixels, 50.0);
    EXPECT_EQ (model.grid_density_for (0.1, 0.3, 1000.0).beatPixels, 1000.0) << "no two beats in the window";
}

// A view made by hand: the status reads nothing else.
std::shared_ptr<const velmora::SongView> status_view()
{
    // Eight beats, 1 s apart from 80 to 87 s, fill two bars numbered 11 and 12. The bar numbers
    // don't follow from the positions in the list, so a status that counted bars itself would show
    // up as wrong.
    auto view = std::make_shared<velmora::SongView>();
    view->durationSec = 120.0;
    for (int i = 0; i < 8; ++i)
        view->beats.push_back ({ 80.0 + 1.0 * i, i % 4 == 0, static_cast<std::uint32_t> (i % 4 + 1), velmora::BeatKind::Plain });
    velmora::ViewBar bar;
    bar.start = 80.0;
    bar.end = 84.0;
    bar.number = 11;
    bar.label = "4/4";
    bar.beatCount = 4;
    view->bars.push_back (bar);
    // The same object is filled again for the second bar; push_back has stored a copy of the
    // first. The label and the beat count carry over, and firstBeat is the index of the bar's
    // first beat in the list of beats.
    bar.start = 84.0;
    bar.end = 88.0;
    bar.number = 12;
    bar.firstBeat = 4;
    view->bars.push_back (bar);
    // The segment ends at 86.0 s, inside bar 12, so times from there on have no tempo to show.
    view->tempo.push_back ({ 80.0, 86.0, 128.0 });
    return view;
}

std::string line_at (std::shared_ptr<const velmora::SongView> view, double t)
{
    EditorModel model;
    model.set_song (std::move (view));
    return velmora::status_at (model, t).line;
}

TEST (PlayheadStatus, TheLineAndItsNotes)
{
    const auto plain = status_view();
    // Gives a changed copy of the plain view for each case. Only bar 12 is touched, so a note
    // shows only for a time from 84 to 88 s.
    auto with = [&] (const std::function<void (velmora::ViewBar&)>& change) {
        auto view = std::make_shared<velmora::SongView> (*plain);
        change (view->bars[1]);
        return std::shared_ptr<const velmora::SongView> (view);
    };
    struct Case
    {
        const char* name;
        std::shared_ptr<const velmora::SongView> view;
        double t;
        std::string line;
    };
    // The notes keep a fixed order whatever flags are set: confidence, corrections, then the
    // user's tempo, followed by BPM and meter. The first case has no BPM because the segment ends
    // at its time, 86.0 s. The time 1e-7 s before 84 already belongs to the beat there, so a tiny
    // rounding error doesn't show the beat before.
    const Case cases[] = {
        { "uncertain", with ([] (auto& b) { b.uncertain = true; b.conf = 0.456; }), 86.0,
          "1:26.00   bar 12, beat 3  (to check: confidence 46 %)   4/4" },
        { "every note in order", with ([] (auto& b) { b.uncertain = true; b.conf = 0.2; b.regridded = true; b.relevelled = true; b.userTempo = true; }), 85.0,
          "1:25.00   bar 12, beat 2  (to check: confidence 20 %)  (tempo corrected)  (half/double tempo corrected)  (tempo set by you)   128.0 BPM   4/4" },
        { "relevelled in a range", with ([] (auto& b) { b.relevelled = b.relevelledInRange = b.relevelledWithPin = true; }), 84.0,
          "1:24.00   bar 12, beat 1  (half/double tempo corrected: detected at double tempo)   128.0 BPM   4/4" },
        { "1e-7 s before a beat is on it", plain, 84.0 - 1e-7, "1:24.00   bar 12, beat 1   128.0 BPM   4/4" },
        { "no label, no tempo", with ([] (auto& b) { b.label.clear(); }), 87.0, "1:27.00   bar 12, beat 4" },
        { "before the first beat", plain, 10.0, "0:10.00   before the first beat" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (line_at (c.view, c.t), c.line) << c.name;

    auto example = std::make_shared<velmora::SongView> (*plain);
    example->bars[1].userTempo = true;
    example->tempo[0].t1 = 120.0;
    // Shifts by -2.55 s, which moves the beat at 86.0 to 83.45. The bars have to move by the same
    // amount, or bar 12 would still start at 84.0 and the time would fall into bar 11.
    for (auto& beat : example->beats)
        beat.t += 83.45 - 86.0; // bar 12's third beat at 1:23.45
    for (auto& bar : example->bars)
    {
        bar.start += 83.45 - 86.0;
        bar.end += 83.45 - 86.0;
    }
    EXPECT_EQ (line_at (example, 83.45), "1:23.45   bar 12, beat 3  (tempo set by you)   128.0 BPM   4/4");
}

TEST (PlayheadStatus, BeatsWithoutBarsAndNoBeats)
{
    auto lead_in = std::make_shared<velmora::SongView> (*status_view());
    // This beat lies a second before the first bar, so at 79.5 s there is a beat but no bar. The
    // line then shows the beat's own number, 4, and the bar stays unset.
    lead_in->beats.insert (lead_in->beats.begin(), { 79.0, false, 4, velmora::BeatKind::Plain });
    EditorModel model;
    model.set_song (lead_in);
    const auto status = velmora::status_at (model, 79.5);
    EXPECT_EQ (status.line, "1:19.50   beat 4");
    EXPECT_FALSE (status.bar);
    EXPECT_EQ (status.beat, 4);

    // A song without beats still has a length, and its line says so; the model without any song
    // below gives the bare time only.
    auto empty = std::make_shared<velmora::SongView>();
    empty->durationSec = 10.0;
    EXPECT_EQ (line_at (empty, 2.0), "0:02.00   no beats");

    const EditorModel none;
    const auto nothing = none.playhead_status();
    EXPECT_EQ (nothing.line, "0:00.00");
    EXPECT_FALSE (nothing.beat);
}

} // namespace
