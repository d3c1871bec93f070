/*
 * Places the controls of the export dialog, measures its texts and paints what the child controls
 * do not draw themselves. layout() works from top to bottom: fixed positions first, then a running
 * y that grows with the file list, the notes, the REAPER note and the status, and last the bottom
 * buttons and the box's own size. It leaves areas and text layouts behind that paint() only reads,
 * so it has to run again after a change of texts, export state or parent size. paint() itself
 * reads the settings and the progress fraction fresh from the processor.
 */
#include "app/export/ExportBox.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"

#include <cmath>

namespace vm_app
{

namespace
{

// Rounds up so that a fractional height never cuts the last line: 13.2 becomes 14.
int heightOf (const juce::TextLayout& layout)
{
    return static_cast<int> (std::ceil (layout.getHeight()));
}

} // namespace

// Adds one 26 pixel high background to segments and sets the buttons in it, with 2 pixels around
// and between them. Widths 128, 114 and 80 at x = 134 give W = 330, and the buttons start at 136,
// 266 and 382; the last ends at 462, 2 before the background's end at 464.
void ExportBox::placeSegments (int x, int y, const std::vector<std::pair<juce::Component*, int>>& buttons)
{
    int W = 2;
    for (const auto& button : buttons)
        W += button.second + 2;
    segments.emplace_back (x, y, W, 26);
    // The room left inside the two outer margins; the loop uses it up, so no button can reach past
    // the background.
    int d = std::max (0, W - 4);
    int left = x + 2;
    for (const auto& [button, w] : buttons)
    {
        const int e = std::min (w, d);
        button->setBounds (left, y + 2, e, 22);
        // The gap is taken only while room is left, so the last button adds none: there d equals e
        // and the step is just the width.
        const int stepWidth = e + std::min (d - e, 2);
        left += stepWidth;
        d -= stepWidth;
    }
}

// Joins the non-empty parts, one below the other, into a layout 904 wide, the width of reaperArea.
// layout() may call it twice, since leaving out the description is how it saves height.
juce::TextLayout ExportBox::buildReaperNote (bool withDescription) const
{
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::topLeft);
    bool first = true;
    auto part = [&text, &first] (const juce::String& words, const juce::Font& font, juce::Colour colour) {
        if (words.isEmpty())
            return;
        // The line break goes before a part, not after it, so a skipped empty part leaves no blank
        // line.
        text.append ((first ? juce::String() : juce::String ("\n")) + words, font, colour);
        first = false;
    };
    if (withDescription)
        part (reaperDescription, Look::uiFont (11.0f), palette::textDim);
    part (reaperPlacement, Look::uiFont (11.0f), palette::text);
    part (reaperResultText, Look::uiFont (11.0f, 2), reaperFailed ? palette::red : palette::green);
    juce::TextLayout layout;
    layout.createLayout (text, 904.0f);
    return layout;
}

void ExportBox::layout()
{
    // placeSegments() appends, so without this each new layout would add the same backgrounds
    // again.
    segments.clear();
    markers.setBounds (24, 76, 108, 26);
    placeSegments (134, 76, { { &reaperFormat, 128 }, { &cueFormat, 114 }, { &magicqFormat, 80 } });
    // regions and semicolons share one rectangle, as do numbering and bom below; showing both of a
    // pair would draw them on top of each other.
    regions.setBounds (48, 104, 416, 26);
    semicolons.setBounds (48, 104, 416, 26);
    numbering.setBounds (48, 130, 416, 26);
    bom.setBounds (48, 130, 416, 26);
    const juce::Rectangle<int> descriptionAreas[] = { { 48, 156, 416, 18 }, { 48, 206, 416, 18 }, { 48, 256, 416, 18 },
                                                      { 48, 336, 416, 18 }, { 512, 102, 416, 18 }, { 512, 210, 416, 18 } };
    // The areas go by index, in the order that chosen has in paint(); a new description needs an
    // entry in both arrays and a higher limit.
    for (std::size_t i = 0; i < descriptions.size() && i < 6; ++i)
        descriptions[i].area = descriptionAreas[i];
    bars.setBounds (24, 180, 440, 26);
    hits.setBounds (24, 230, 440, 26);
    midi.setBounds (24, 280, 230, 26);
    midiMarkers.setBounds (264, 280, 200, 26);
    placeSegments (114, 308, { { &reaperProfile, 120 }, { &otherProfile, 150 } });
    frameRate.setBounds (256, 365, 124, 24);
    start.setBounds (462, 365, 150, 24);
    ltc.setBounds (488, 76, 440, 26);
    placeSegments (512, 124, { { &mono, 80 }, { &stereo, 328 } });
    preRoll.setBounds (578, 153, 56, 24);
    level.setBounds (738, 153, 56, 24);
    click.setBounds (488, 184, 440, 26);
    beatLevel.setBounds (624, 232, 84, 26);
    barLevel.setBounds (832, 232, 84, 26);
    clickMarkers.setBounds (512, 260, 112, 26);
    markerLevel.setBounds (624, 260, 84, 26);
    clickSong.setBounds (720, 260, 112, 26);
    songLevel.setBounds (832, 260, 84, 26);
    placeSegments (600, 292, { { &rate44, 76 }, { &rate48, 70 } });
    placeSegments (764, 292, { { &bits16, 70 }, { &bits24, 70 } });
    choose.setBounds (828, 400, 100, 30);

    fileLayout = layoutText (files, Look::uiFont (11.0f), palette::textFaint, 888.0f);
    fileArea = { 40, 434, 888, heightOf (fileLayout) + 2 };
    int y = heightOf (fileLayout) + 442;

    auto* parent = getParentComponent();
    const int statusRoom = status.isNotEmpty() ? 40 : 0;
    // Height the REAPER block takes further down: 22 for the heading, the text plus 2, and 6
    // below, hence the 30 added to the text height.
    int reserve = 0;
    if (reaperShown)
    {
        reaperLayout = buildReaperNote (true);
        reserve = heightOf (reaperLayout) + 30;
        // 74 covers the 8 below the notes, the 50 from the buttons' top to the box's end, and 16
        // to spare. When fewer than 34 pixels, two note rows of 17, would remain, the description
        // is dropped.
        if (parent != nullptr && parent->getHeight() - statusRoom - reserve - y - 74 < 34)
        {
            reaperLayout = buildReaperNote (false);
            reserve = heightOf (reaperLayout) + 30;
        }
    }

    notesLayout = layoutText (notes, Look::uiFont (11.0f), palette::text, 904.0f);
    const int total = notesLayout.getNumLines();
    // Rows of 17 pixels that fit the parent. With a parent 800 high, y = 456, no status and no
    // REAPER block, (800 - 456 - 74) / 17 gives 15. Without a parent the number is so large that
    // the notes are in effect not cut.
    const int rows = parent != nullptr ? (parent->getHeight() - statusRoom - reserve - y - 74) / 17 : 1048576 / 17;
    // At least one row stays even when the parent is too low and rows is zero or negative.
    noteLines = std::max (1, std::min (rows, total));
    notesCut = noteLines < total;
    const int notesHeight = notes.isEmpty() ? 0 : (notesCut ? 17 * noteLines : heightOf (notesLayout) + 2);
    notesArea = { 24, y, 904, notesHeight };
    y += notesHeight + 8;

    if (reaperShown)
    {
        reaperHeading = { 24, y, 904, 18 };
        reaperArea = { 24, y + 22, 904, heightOf (reaperLayout) + 2 };
        y += 22 + reaperArea.getHeight() + 6;
    }
    else
        reaperHeading = reaperArea = {};

    // The colour becomes part of statusLayout here, so a repaint alone does not recolour the
    // status when the run ends or fails.
    const auto& run = processor.exportState();
    const auto statusColour = run.problem ? palette::red : (run.running ? palette::text : palette::green);
    statusLayout = layoutText (status, Look::uiFont (11.0f, 2), statusColour, 904.0f);
    const int statusHeight = status.isEmpty() ? 0 : std::min (heightOf (statusLayout) + 2, 34);
    statusArea = { 24, y, 904, statusHeight };
    y += statusHeight;

    // An empty rectangle tells paint() to draw no bar.
    progressArea = run.running ? juce::Rectangle<int> (24, y + 2, 644, 6) : juce::Rectangle<int>();

    // With a status the buttons start at y + 8, just where the 6 pixel bar placed at y + 2 ends.
    const int B = status.isNotEmpty() ? y + 8 : y;
    // close and cancel share this place, so only one of them should be visible at a time.
    close.setBounds (832, B, 96, 34);
    cancel.setBounds (832, B, 96, 34);
    exportButton.setBounds (684, B, 140, 34);
    apply.setBounds (24, B, 210, 34);
    checkGrid.setBounds (242, B, 170, 34);

    setSize (952, B + 50);
    // Must follow setSize(), because the centring works from the current size.
    if (parent != nullptr)
        setCentrePosition (parent->getWidth() / 2, parent->getHeight() / 2);
}

void ExportBox::paint (juce::Graphics& g)
{
    const auto s = processor.exportSettings();
    paintDialogBackground (g, getLocalBounds());
    // The parent paints before its children, so these backgrounds end up behind the buttons.
    for (const auto& segment : segments)
        paintPanelBackground (g, segment);

    g.setColour (palette::text);
    g.setFont (Look::uiFont (15.0f, 2));
    g.drawText ("Export", juce::Rectangle<int> (24, 14, 300, 32), juce::Justification::centredLeft, true);
    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f, 1));
    g.drawText ("For REAPER and consoles", juce::Rectangle<int> (24, 54, 440, 18), juce::Justification::centredLeft, true);
    g.drawText ("Audio files", juce::Rectangle<int> (488, 54, 440, 18), juce::Justification::centredLeft, true);

    const bool chosen[] = { s.markers, s.bars, s.hits, s.midi, s.ltc, s.click };
    g.setFont (Look::uiFont (11.0f));
    for (std::size_t i = 0; i < descriptions.size() && i < 6; ++i)
    {
        g.setColour (chosen[i] ? palette::textDim : palette::textFaint);
        g.drawFittedText (descriptions[i].text, descriptions[i].area, juce::Justification::centredLeft, 1, 0.9f);
    }

    g.setFont (Look::uiFont (12.0f));
    auto label = [&g] (const juce::String& text, juce::Rectangle<int> area, bool active) {
        g.setColour (active ? palette::text : palette::textFaint);
        g.drawText (text, area, juce::Justification::centredLeft, true);
    };
    // The timecode fields matter to LTC and to marker formats other than REAPER's, and look active
    // only then.
    const bool timecodeActive = (s.markers && s.markersFormat != velmora::markers_format_reaper) || s.ltc;
    label ("Profile", { 48, 308, 64, 26 }, s.midi);
    label ("Pre-roll", { 512, 152, 64, 26 }, s.ltc);
    label ("s", { 638, 152, 24, 26 }, s.ltc);
    label ("Level", { 688, 152, 48, 26 }, s.ltc);
    label ("dBFS", { 798, 152, 60, 26 }, s.ltc);
    // The level is a fraction shown as a whole percentage: 0.8 gives "Beats 80 %".
    label ("Beats " + juce::String (static_cast<std::int64_t> (std::round (s.clickBeat * 100.0))) + " %", { 534, 232, 90, 26 }, s.click);
    label ("Bars " + juce::String (static_cast<std::int64_t> (std::round (s.clickBar * 100.0))) + " %", { 742, 232, 90, 26 }, s.click);
    label ("WAV files", { 488, 292, 110, 26 }, s.ltc || s.click);
    label (s.markersFormat == velmora::markers_format_magicq ? "Timecode (MagicQ, LTC)" : "Timecode (cue list, LTC)",
           { 24, 364, 230, 26 }, timecodeActive);
    label ("Start TC", { 390, 364, 70, 26 }, timecodeActive);

    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f));
    g.drawText ("Into the folder", juce::Rectangle<int> (24, 400, 794, 14), juce::Justification::topLeft, true);
    g.setColour (palette::text);
    g.setFont (Look::uiFont (12.0f));
    g.drawText (folderLine, juce::Rectangle<int> (24, 412, 794, 18), juce::Justification::centredLeft, true);

    fileLayout.draw (g, fileArea.toFloat());
    if (! notesArea.isEmpty())
    {
        if (! notesCut)
            notesLayout.draw (g, notesArea.toFloat());
        else
        {
            g.setColour (palette::text);
            g.setFont (Look::uiFont (11.0f));
            // The full layout would run over what lies below, so cut notes are drawn again from
            // the text, limited to noteLines rows; the scale of 1.0 keeps the letters from being
            // squeezed.
            g.drawFittedText (notes, notesArea, juce::Justification::topLeft, noteLines, 1.0f);
        }
    }
    if (! reaperHeading.isEmpty())
    {
        g.setColour (palette::textFaint);
        g.setFont (Look::uiFont (11.0f, 1));
        g.drawText ("REAPER project", reaperHeading, juce::Justification::centredLeft, true);
        reaperLayout.draw (g, reaperArea.toFloat());
    }
    if (! statusArea.isEmpty())
        statusLayout.draw (g, statusArea.toFloat());
    if (! progressArea.isEmpty())
    {
        const auto bar = progressArea.toFloat();
        g.setColour (palette::hover);
        g.fillRoundedRectangle (bar, 3.0f);
        // Read at paint time, so progress needs only a repaint. The clamp keeps the fill within
        // the bar: 0.25 fills 161 of 644 pixels.
        const double fraction = std::clamp (processor.exportState().progress, 0.0, 1.0);
        g.setColour (palette::accent);
        g.fillRoundedRectangle (bar.withWidth (static_cast<float> (bar.getWidth() * fraction)), 3.0f);
    }
}

} // namespace vm_app
