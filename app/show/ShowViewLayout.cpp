/*
 * Turns the view's size into the rectangles in `area` that the painting reads, and holds the
 * font-size helpers that layout and painting share. The title band is filled from the right, the
 * progress strip is taken from the bottom, and the two panels share what lies between. Inside a
 * panel each row takes its height from a running remainder, so a small window shrinks the later
 * rows to nothing instead of letting rows overlap. Since the playhead's pixel depends on the
 * track, a layout ends by making the readout anew.
 */
#include "app/look/Look.h"
#include "app/show/ShowView.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

float ShowView::floorSize (float value, float least)
{
    return std::max (std::floor (std::max (value, least)), 6.0f);
}

float ShowView::textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// Measures once and scales in proportion: a 40.7 start becomes 40, and a text 200 wide in a width
// of 150 gives 30. At the floor of 6 the text may still be too wide.
float ShowView::fitFontSize (const juce::String& text, int weight, float start, float width)
{
    float size = std::max (std::floor (start), 6.0f);
    const float w = textWidth (Look::uiFont (size, weight), text);
    // A negative width is possible, and then an empty text of width 0 would pass the first test;
    // the second keeps it from dividing by zero.
    if (w > width && w > 0.0f)
        size = std::max (std::floor (size * width / w), 6.0f);
    return size;
}

void ShowView::resized()
{
    // Part of the backdrop and tick keys, because an inset can move the areas while the view's
    // size stays the same.
    ++layoutCount;
    const int W = getWidth();
    const int H = getHeight();
    const int top = topInset;

    // Title band: from the right, Back, Full screen (when shown) and the pulse switch.
    int free = W - rightInset - 8;
    const int buttonY = (top - 28) / 2;
    // `free` is the right edge still open. A control that does not fit is narrowed, down to a
    // width of 0, and each one also uses up a gap of 8.
    const auto place = [&free, buttonY] (juce::Component& c, int width) {
        const int w = std::min (std::max (free, 0), width);
        c.setBounds (free - w, buttonY, w, 28);
        free -= w + 8;
    };
    place (backButton, backButton.idealWidth());
    if (fullScreenButton.isVisible())
        place (fullScreenButton, fullScreenButton.idealWidth());
    place (pulseSwitch, 150);
    // Adds back the gap taken after the last control, which gives that control's left edge.
    const int left = free + 8; // what is left
    area.title = left >= 16 ? juce::Rectangle<int> (16, 0, left - 16, top) : juce::Rectangle<int> (std::max (left, 0), 0, 0, top);

    // 1 at 1320 wide and 712 below the title band; the tighter direction decides.
    const double s = std::min ((H - top) / 712.0, W / 1320.0);
    const float sp = static_cast<float> (std::max (s, 0.5));
    area.scale = sp;
    const int u = juce::roundToInt (std::max (16.0f * sp, 8.0f));
    const int t = juce::roundToInt (std::max (64.0f * sp, 36.0f));
    const int avail = std::max (0, H - top - u);
    area.strip = { u, top + avail - std::min (avail, t), std::max (0, W - 2 * u), std::min (avail, t) };
    // This width is kept free at both ends of the strip for the start and end times.
    const float labelWidth = textWidth (Look::uiFont (floorSize (13.0f * sp, 11.0f), 1), "00:00:00");
    const int lw = static_cast<int> (labelWidth);
    area.track = { area.strip.getX() + lw, area.strip.getY(), std::max (0, std::max (0, area.strip.getWidth() - lw) - lw),
                   area.strip.getHeight() };

    const int m = std::max (0, W - 2 * u);
    // The gap above the strip is at most the height that is left, so the panels never get a
    // negative height.
    const int panelHeight = (avail - area.strip.getHeight()) - std::min (avail - area.strip.getHeight(), u);
    const int nowWidth = std::min (m, juce::roundToInt (0.54 * m));
    area.nowPanel = { u, top, nowWidth, panelHeight };
    const int g = std::min (m - nowWidth, u);
    area.nextPanel = { u + nowWidth + g, top, m - nowWidth - g, panelHeight };

    const float p = std::max (28.0f * sp, 14.0f);
    const auto inner = [p] (juce::Rectangle<int> panel) {
        const auto f = panel.toFloat();
        return juce::Rectangle<float> (f.getX() + p, f.getY() + p, std::max (0.0f, f.getWidth() - 2 * p),
                                       std::max (0.0f, f.getHeight() - 2 * p));
    };

    // Now panel rows.
    {
        // With F = 500: label 37.5, gap 15, two fact rows of 45, gap 10, dots 55, gap 15, which
        // leaves 277.5 for the counter. The facts are stacked from the bottom up.
        const auto in = inner (area.nowPanel);
        const float F = in.getHeight();
        area.nowUnit = F;
        const float J = std::min (F, std::max (0.075f * F, 24.0f));
        area.nowLabel = in.withHeight (J);
        const float V = std::min (F - J, 0.03f * F);
        float rest = F - J - V;
        const float b = in.getY() + J + V;
        const float factHeight = 1.5f * floorSize (0.06f * F, 12.0f);
        const float X = std::min (rest, factHeight);
        area.facts2 = { in.getX(), b + rest - X, in.getWidth(), X };
        rest -= X;
        const float X1 = std::min (rest, factHeight);
        area.facts1 = { in.getX(), area.facts2.getY() - X1, in.getWidth(), X1 };
        rest -= X1;
        const float g1 = std::min (rest, 0.02f * F);
        rest -= g1;
        const float D = std::min (rest, std::max (0.11f * F, 18.0f));
        area.dots = { in.getX(), area.facts1.getY() - g1 - D, in.getWidth(), D };
        rest -= D;
        const float g2 = std::min (rest, 0.03f * F);
        rest -= g2;
        area.counter = { in.getX(), b, in.getWidth(), std::max (0.0f, area.dots.getY() - g2 - b) };
    }

    // Next panel rows.
    {
        // The previous row claims its height before the marker, countdown, detail and then rows,
        // so in a low panel the then row is the first to vanish.
        const auto in = inner (area.nextPanel);
        const float R = in.getHeight();
        const float M = in.getWidth();
        area.nextUnit = R;
        const float A = std::min (R, std::max (0.075f * R, 24.0f));
        area.nextLabel = in.withHeight (A);
        const float gap = std::min (R - A, 0.03f * R);
        float rest = R - A - gap;
        const float q = in.getY() + A + gap;
        const float N = std::min (rest, 1.6f * floorSize (0.05f * R, 12.0f));
        area.previous = { in.getX(), in.getBottom() - N, M, N };
        rest -= N;
        const float L = std::min (rest, 1.55f * std::max (std::floor (0.105f * R), 6.0f));
        area.nextMarker = { in.getX(), q, M, L };
        rest -= L;
        const float P = std::min (rest, 0.03f * R);
        rest -= P;
        const float nowSize = std::max (std::floor (0.24f * R), 6.0f);
        const float C = std::min (rest, 1.05f * Look::uiFont (nowSize, 2).getHeight());
        area.countdownRow = { in.getX(), area.nextMarker.getBottom() + P, M, C };
        rest -= C;
        const float nowWidth = textWidth (Look::uiFont (nowSize, 2), "now");
        // The largest size at which "now" fits the row; paintNext starts from it for countdowns
        // that do not begin with "in ".
        area.nowFontSize = nowWidth > M && nowWidth > 0.0f ? std::max (std::floor (nowSize * M / nowWidth), 6.0f) : nowSize;
        const float E = std::min (rest, 1.5f * floorSize (0.065f * R, 13.0f));
        area.detail = { in.getX(), area.countdownRow.getBottom(), M, E };
        rest -= E;
        const float g3 = std::min (rest, 0.04f * R);
        rest -= g3;
        // The last two terms are the gap and the separator line that paintThen takes off the top
        // of this row.
        const float T = std::min (rest, 1.6f * floorSize (0.058f * R, 13.0f) + 0.035f * R + 1.0f);
        area.thenRow = { in.getX(), area.detail.getBottom() + g3, M, std::max (T, 0.0f) };
    }

    // The playhead's x depends on the track.
    shown = makeReadout (current, key.t < 0.0 ? 0.0 : key.t);
    repaint();
}

} // namespace vm_app
