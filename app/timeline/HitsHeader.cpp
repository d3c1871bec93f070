/*
 * Draws a bar with a slider for how many detected hits are shown, the slider's value and a count
 * text. Moving the slider sends a sensitivity to the processor; the texts change only when
 * refresh() reads the editor model back, so refresh() has to run after the model changes. Painting
 * and the tooltip take their texts from the cached value and summary, and both measure from the
 * slider's right edge, which resized() sets.
 */
#include "app/timeline/HitsHeader.h"

#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/processor/Processor.h"
#include "app/timeline/TrackStrip.h"
#include "core/editor/editor_model.h"
#include "core/songview/song_view.h"

#include <algorithm>

namespace vm_app
{

HitsHeader::HitsHeader (Processor& p) : processor (p)
{
    slider.setRange (0.0, 100.0, 1.0);
    slider.setWantsKeyboardFocus (false);
    slider.setTitle ("Sensitivity");
    slider.setTooltip ("Sensitivity: how many hits are shown in the lanes (and become automatic markers). 0 shows only the "
                       "hits that stand out most, 100 every hit. The Automatic tab has the same slider");
    // The processor's scale runs the other way: slider 75 is sent as 0.25, and 100 as 0.0.
    slider.onValueChange = [this] { processor.setSensitivity (1.0 - std::clamp (slider.getValue(), 0.0, 100.0) / 100.0); };
    addAndMakeVisible (slider);
}

void HitsHeader::resized()
{
    const auto area = getLocalBounds().reduced (10, 0).withWidth (std::max (getWidth() - 20, 0));
    const int label = std::min (area.getWidth(), 64);
    const int w = compact ? 70 : 110;
    const int remaining = area.getWidth() - label;
    // The slider keeps its width w and moves left by half of what is missing when the room is
    // short: at width 150, not compact, 66 pixels remain for 110, so x is 74 - 22 = 52.
    slider.setBounds (10 + label + (std::min (remaining, w) - w) / 2, (std::max (getHeight(), 0) - 16) / 2, w, 16);
}

void HitsHeader::setCompact (bool flag)
{
    if (flag == compact)
        return;
    compact = flag;
    // The component's own bounds stay the same here, so JUCE would not call resized() for the new
    // slider width.
    resized();
    repaint();
}

juce::String HitsHeader::summaryOf (std::optional<std::size_t> rows)
{
    const auto& model = processor.editorModel();
    // A row count takes precedence over hasRow; with neither, each shown lane counts.
    const auto counts = [this, &model, rows] (std::size_t i) {
        return model.lane_shown (i) && (rows.has_value() ? i < *rows : (! hasRow || hasRow (i)));
    };
    // The view is used unchecked: refresh() calls this only when it exists and has lanes.
    const auto& lanes = model.view->lanes;
    walked += lanes.size();
    std::optional<std::size_t> fullMix;
    // A counted lane named "all" gives the text alone. Otherwise the lanes are added up: 40 of 100
    // and 10 of 30 read as 50 shown of 130 found.
    for (std::size_t i = 0; i < lanes.size() && ! fullMix.has_value(); ++i)
        if (lanes[i].name == "all" && counts (i))
            fullMix = i;
    juce::String text;
    if (fullMix.has_value())
        return text << "Full mix: " << static_cast<juce::int64> (model.shown_hit_count (*fullMix)) << " shown of "
                    << static_cast<juce::int64> (lanes[*fullMix].times.size()) << " found";
    std::uint64_t shown = 0;
    std::uint64_t found = 0;
    // Tells shown lanes without hits from no shown lane, as both leave the sums at 0.
    bool any = false;
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (counts (i))
        {
            any = true;
            shown += model.shown_hit_count (i);
            found += lanes[i].times.size();
        }
    return any ? "Lanes shown: " + juce::String (static_cast<juce::int64> (shown)) + " shown of "
                     + juce::String (static_cast<juce::int64> (found)) + " found"
               : juce::String ("No lane shown");
}

void HitsHeader::refresh()
{
    const auto& model = processor.editorModel();
    const bool enabled = model.view != nullptr && ! model.view->lanes.empty();
    slider.setEnabled (enabled);
    const int percent = sensitivityPercent (model.hitSensitivity);
    // A slider held by the mouse keeps its value. Otherwise the model's is set without
    // notification, so it does not return to the processor through onValueChange.
    if (! slider.isMouseButtonDown())
        slider.setValue (percent, juce::dontSendNotification);
    const juce::String newValue (percent);
    juce::String newSummary = summary;
    const auto rows = rowCount ? std::optional<std::size_t> (rowCount()) : std::nullopt;
    const std::pair<std::uint64_t, std::size_t> key { model.laneChangeCount, rows.value_or (0) };
    if (! enabled)
    {
        newSummary = {};
        // Forgetting the key forces a new count once lanes are back, even if the key's numbers are
        // the same.
        counted.reset();
    }
    else if (! rows.has_value() || counted != key)
    {
        // With hasRow alone there is no key to compare, so counted stays empty and each refresh
        // counts again.
        counted = rows.has_value() ? std::optional (key) : std::nullopt;
        newSummary = summaryOf (rows);
    }
    if (newValue == value && newSummary == summary)
        return;
    value = newValue;
    summary = newSummary;
    repaint();
}

void HitsHeader::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    g.fillAll (palette::panel);
    g.setColour (palette::separator);
    g.fillRect (0, 0, W, 1);
    g.fillRect (0, H - 1, W, 1);
    const bool enabled = slider.isEnabled();
    g.setFont (Look::uiFont (11.0f, 0));
    g.setColour (enabled ? palette::textFaint : palette::textDisabled);
    g.drawText ("Sensitivity", 10, 0, 64, H, juce::Justification::centredLeft, false);
    const int right = slider.getRight();
    g.setFont (Look::uiFont (11.0f, 1));
    g.setColour (enabled ? palette::text : palette::textDisabled);
    g.drawText (value, right + 10, 0, 40, H, juce::Justification::centredLeft, false);
    g.setFont (Look::uiFont (11.0f, 0));
    g.setColour (palette::textFaint);
    g.drawText (summary, right + 64, 0, std::max (W - 10 - (right + 64), 0), H, juce::Justification::centredRight, true);
}

juce::String HitsHeader::getTooltip()
{
    // The value's box ends 50 pixels right of the slider and the summary starts at 64, so the
    // tooltip answers from 54 on.
    if (summary.isEmpty() || getMouseXYRelative().x < slider.getRight() + 54)
        return {};
    // This must stay the same text that summaryOf returns.
    if (summary == "No lane shown")
        return "No lane is shown: click a lane's row, or Hit detection, at the left to show it.";
    return summary + ": the hits shown at sensitivity " + value
           + " (in the lanes, and what automatic markers are made from), of all the hits found in the song. The full mix "
             "lane is picked from the transients of the whole mix, not the other lanes added up, so it can have fewer hits "
             "than one of them. Each lane's own count is beside its name.";
}

} // namespace vm_app
