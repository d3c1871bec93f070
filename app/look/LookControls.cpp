// How the look draws scroll bars, text editors, linear sliders and tooltips.

#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"

namespace vm_app
{

namespace
{

// getTooltipBounds measures with this layout and drawTooltip paints with it. Font, wrapping and
// text must stay common to both, or the window would not fit the lines drawn in it.
juce::TextLayout tooltipLayout (const juce::String& text, float width)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, Look::uiFont (11.5f), palette::text);
    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

} // namespace

void Look::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                          int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // The thumb is drawn 4 px shorter than JUCE's and centred on it: start 10 and size 40 give a
    // bar from 12 to 48. A size below 4 gives length 0 instead of a negative one.
    const float length = (float) juce::jmax (0, thumbSize - 4);
    const float start = (float) thumbStart + ((float) thumbSize - length) / 2.0f;
    const auto thumb = vertical ? juce::Rectangle<float> ((float) x + ((float) width - 4.0f) / 2.0f, start, 4.0f, length)
                                : juce::Rectangle<float> (start, (float) y + ((float) height - 4.0f) / 2.0f, length, 4.0f);
    g.setColour (isMouseOver || isMouseDown ? palette::textFaint : palette::line);
    g.fillRoundedRectangle (thumb, 2.0f);
}

int Look::getDefaultScrollbarWidth()
{
    return 10;
}

void Look::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.isEnabled() ? palette::window : palette::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
}

namespace
{

/** Blinks as JUCE's caret does (every 380 ms, hidden while a modal component blocks its field),
    with its timer running only while the field has the keys. */
class QuietCaret final : public juce::CaretComponent
{
public:
    explicit QuietCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner) {}

    // Replaces the base version without calling it, so the timer inside CaretComponent is not
    // started. This is the one place that starts the blinker, so after the field loses the keys
    // and regains them, blinking resumes with the next placement.
    void setCaretPosition (const juce::Rectangle<int>& characterArea) override
    {
        setBounds (characterArea.withWidth (2));
        // Each placement shows the caret at once, and startTimer restarts the countdown, so the
        // caret stays solid for 380 ms after a move instead of vanishing while the user types.
        setVisible (shown());
        if (owner == nullptr || owner->hasKeyboardFocus (false))
            blinker.startTimer (380);
        else
            blinker.stopTimer();
    }

private:
    // A null owner, either passed in or since deleted (the SafePointer clears itself), counts as
    // having the keys.
    [[nodiscard]] bool shown() const
    {
        return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
    }

    void blink()
    {
        // Flips the visibility while the caret may be shown and otherwise forces it hidden. Hiding
        // comes before the stop below, so the last tick cannot leave a caret standing in a field
        // without the keys. A modal block hides the caret but leaves the timer running, so
        // blinking returns by itself when the block ends.
        setVisible (shown() && ! isVisible());
        if (owner != nullptr && ! owner->hasKeyboardFocus (false))
            blinker.stopTimer();
    }

    // A separate timer object, because CaretComponent already has a private Timer base of its own.
    struct Blinker final : juce::Timer
    {
        explicit Blinker (QuietCaret& c) : caret (c) {}
        void timerCallback() override { caret.blink(); }
        QuietCaret& caret;
    };

    juce::Component::SafePointer<juce::Component> owner;
    // Declared last, so it is destroyed first and its timer is stopped before owner goes.
    Blinker blinker { *this };
};

} // namespace

// The caller takes ownership of the returned caret.
juce::CaretComponent* Look::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new QuietCaret (keyFocusOwner);
}

void Look::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // plain outline even when it has the keys.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (focused ? palette::accent : palette::line);
    g.drawRoundedRectangle (frameOf ({ 0, 0, width, height }), 6.0f, 1.0f);
}

// sliderPos is an x coordinate in pixels, not a value, so the filled length is its distance from
// the left edge. Every style other than LinearBar is drawn as a horizontal track with a round
// knob.
void Look::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const juce::Rectangle<float> bounds { (float) x, (float) y, (float) width, (float) height };
    const bool enabled = slider.isEnabled();
    if (style == juce::Slider::LinearBar)
    {
        g.setColour (palette::raised);
        g.fillRoundedRectangle (bounds, 6.0f);
        // A disabled bar stops at the empty track and shows no fill.
        if (! enabled)
            return;
        const bool off = hasStyle (slider, "off");
        juce::Path rounded;
        rounded.addRoundedRectangle (bounds, 6.0f);
        const juce::Graphics::ScopedSaveState saved (g);
        // The fill is a plain rectangle clipped to the rounded bar: its left end follows the
        // corners while its moving edge stays straight. The saved state removes the clip on
        // return.
        g.reduceClipRegion (rounded);
        const float filled = juce::jmax (0.0f, sliderPos - bounds.getX());
        g.setColour (off ? palette::raised.interpolatedWith (palette::hover, 0.5f) : palette::hover);
        g.fillRect (bounds.withWidth (filled));
        g.setColour (off ? palette::line : palette::textFaint);
        // Moving the top down to 2 px above the bottom leaves a thin strip under the filled part.
        g.fillRect (bounds.withWidth (filled).withTop (bounds.getBottom() - 2.0f));
        return;
    }

    const float centreY = bounds.getCentreY();
    const juce::Rectangle<float> track { bounds.getX(), centreY - 1.0f, bounds.getWidth(), 2.0f };
    g.setColour (palette::hover);
    g.fillRoundedRectangle (track, 1.0f);
    g.setColour (enabled ? palette::textDim : palette::textDisabled);
    g.fillRoundedRectangle (track.withWidth (juce::jmax (0.0f, sliderPos - bounds.getX())), 1.0f);
    g.setColour (palette::panel);
    // A panel-coloured disc, 3 px wider all round than the 12 px knob, cuts a gap between track
    // and knob. It has to be painted after the track and before the knob.
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ sliderPos, centreY }));
    g.setColour (enabled ? palette::text : palette::textDisabled);
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ sliderPos, centreY }));
}

int Look::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE insets the thumb's travel by this radius. 6 is half the 12 px knob, which keeps it
    // inside the track at both ends; a bar has no knob and needs no inset.
    return slider.getSliderStyle() == juce::Slider::LinearBar ? 0 : 6;
}

juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    // 18 is the 9 px margin on both sides. A parent 300 px wide allows lines of 282, and a wide
    // one stops at 360.
    const float layoutWidth = (float) juce::jlimit (40, 360, parentArea.getWidth() - 18);
    const auto layout = tooltipLayout (tipText, layoutWidth);
    // Rounding up matters: drawTooltip lays the text out again in this width less 18, and a width
    // rounded down could push the last word onto a new line.
    const int w = (int) std::ceil (layout.getWidth()) + 18;
    const int h = (int) std::ceil (layout.getHeight()) + 12;
    // The tip opens towards the middle of the parent, away from the nearer edge. With a parent
    // from 0 to 1000 and a 200 px tip, a pointer at 100 puts it at 112, and one at 900 puts it at
    // 688, ending 12 px before the pointer.
    const int x = screenPos.x < parentArea.getCentreX() ? screenPos.x + 12 : screenPos.x - w - 12;
    const int y = screenPos.y < parentArea.getCentreY() ? screenPos.y + 12 : screenPos.y - h - 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<int> bounds { 0, 0, width, height };
    g.setColour (palette::tooltip);
    g.fillRoundedRectangle (bounds.toFloat(), 6.0f);
    g.setColour (palette::tooltipLine);
    g.drawRoundedRectangle (frameOf (bounds), 6.0f, 1.0f);
    // The 9 and 6 px offsets are half of the 18 and 12 that getTooltipBounds adds, so all of these
    // numbers must change together.
    tooltipLayout (text, (float) (width - 18)).draw (g, { 9.0f, 6.0f, (float) (width - 18), (float) (height - 12) });
}

} // namespace vm_app
