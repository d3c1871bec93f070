// What the editor draws itself: the window surface and brand mark, the side panel card, the
// facts view's scroll hints, the title, the transport card, the tool row's group lines, the
// notice line, the other-version banner, and the rounded cards behind the timeline.

#include "app/editor/EditorComponent.h"

#include "app/brand/BrandDrawings.h"
#include "app/editor/EditorTexts.h"
#include "app/editor/FactsPanel.h"
#include "app/look/Cards.h"
#include "app/look/Palette.h"

#include <cmath>

namespace vm_app
{

namespace
{

/** The card of the notice line or the banner: radius 10, an optional wash over it (transparent
    for none) and a 3-px bar of the notice's colour at its left edge. */
void paintNoticeCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Colour bar, juce::Colour wash)
{
    g.setColour (palette::panel);
    g.fillRoundedRectangle (card, 10.0f);
    if (! wash.isTransparent())
    {
        g.setColour (wash);
        g.fillRoundedRectangle (card, 10.0f);
    }
    g.setColour (bar);
    g.fillRoundedRectangle ({ card.getX(), card.getY() + 6.0f, 3.0f, std::max (card.getHeight() - 12.0f, 0.0f) }, 1.5f);
}

/** The text of the notice line or the banner: regular 12 px from 16 px in, at most two lines,
    squeezed to 0.9 of its width before it is cut. */
void paintNoticeText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> card, int rightRoom)
{
    g.setFont (Look::uiFont (12.0f, 0));
    g.setColour (palette::text);
    g.drawFittedText (text, card.getX() + 16, card.getY() + 2, std::max (card.getWidth() - rightRoom, 0),
                      card.getHeight() - 4, juce::Justification::centredLeft, 2, 0.9f);
}

/** text without its last words until it fits width; empty when no word fits. */
juce::String dropLastWords (juce::String text, const juce::Font& font, float width)
{
    while (text.isNotEmpty() && font.getStringWidthFloat (text) > width)
    {
        const int space = text.lastIndexOfChar (' ');
        text = space < 0 ? juce::String() : text.substring (0, space).trimEnd();
    }
    return text;
}

} // namespace

void EditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (palette::window);
    // Recolouring the mark copies its drawing, so it is drawn only when a repaint reaches it (the
    // level light repaints 30 times a second); the mark's nearest size may overhang its area.
    if (! brandArea.isEmpty() && g.clipRegionIntersects (brandArea.expanded (brandArea.getWidth())))
        brand::drawMark (g, *this, 1, brandArea, palette::textDim);

    if (! laidOut.mainArea.isEmpty())
        paintSurface (g, laidOut.mainArea.toFloat());
    if (! laidOut.side.isEmpty())
        paintPanelBackground (g, laidOut.side);
    paintFactsHints (g);
    paintTitle (g);

    if (! transportCard.isEmpty())
    {
        g.setColour (palette::panel);
        g.fillRoundedRectangle (transportCard.toFloat(), 8.0f);
    }
    g.setColour (palette::line);
    for (const int x : groupLineXs)
        g.fillRect (x, compact ? 52 : 58, 1, 20);

    paintNotice (g);
    if (! laidOut.versionStrip.isEmpty())
    {
        paintNoticeCard (g, laidOut.versionStrip.toFloat(), palette::amber, palette::amberSoft);
        paintNoticeText (g, bannerText, laidOut.versionStrip, 500); // the three buttons sit at the right
    }
}

void EditorComponent::paintNotice (juce::Graphics& g) const
{
    const auto& card = laidOut.notice;
    if (card.isEmpty())
        return;
    if (noticeIsError())
        paintNoticeCard (g, card.toFloat(), palette::red, palette::redSoft);
    else if (noticeIsResult())
        paintNoticeCard (g, card.toFloat(), palette::accent, juce::Colours::transparentBlack);
    else
        paintNoticeCard (g, card.toFloat(), palette::amber, palette::amberSoft);
    paintNoticeText (g, noticeText(), card, okButton.isVisible() ? 32 + 64 : 32);
}

void EditorComponent::paintFactsHints (juce::Graphics& g) const
{
    const auto& area = laidOut.factsBand;
    if (! factsView->isVisible() || area.isEmpty())
        return;
    const float cy = static_cast<float> (area.getCentreY());
    const float cx = static_cast<float> (area.getX() + (area.getWidth() - factsView->getWidth()) / 2);
    g.setColour (palette::textFaint);
    juce::Path hints;
    if (factsView->getViewPositionY() > 0)
        hints.addTriangle (cx - 16.0f, cy + 3.0f, cx - 6.0f, cy + 3.0f, cx - 11.0f, cy - 3.0f);
    if (factsView->getViewPositionY() + factsView->getMaximumVisibleHeight() < facts->getHeight())
        hints.addTriangle (cx + 6.0f, cy - 3.0f, cx + 16.0f, cy - 3.0f, cx + 11.0f, cy + 3.0f);
    g.fillPath (hints);
}

void EditorComponent::paintTitle (juce::Graphics& g) const
{
    const auto area = titleBounds.toFloat();
    if (area.isEmpty())
        return;
    const auto titleFont = Look::uiFont (13.0f, 1);
    const float dotRoom = unsavedShown ? 11.0f : 0.0f;
    const auto split = splitTitle (titleText, titleFont, area.getWidth(), dotRoom);
    const float lineHeight = std::min (area.getHeight(), 17.0f);
    const auto firstLine = area.withHeight (lineHeight);
    auto secondLine = area.withTrimmedTop (lineHeight + 1.0f);

    g.setFont (titleFont);
    g.setColour (palette::text);
    // A title that cannot break and does not fit ends in an ellipsis, never mid-letter.
    g.drawText (split.first, firstLine, juce::Justification::bottomLeft, true);

    const bool dotOnFirst = unsavedShown && split.twoLines && split.secondIsWide;
    if (dotOnFirst)
    {
        const float x = firstLine.getX() + std::ceil (titleFont.getStringWidthFloat (split.first)) + 5.0f;
        g.setColour (palette::accent);
        g.fillEllipse (x, firstLine.getCentreY() + 2.0f - 3.0f, 6.0f, 6.0f);
    }
    else if (unsavedShown)
    {
        g.setColour (palette::accent);
        g.fillEllipse (secondLine.getX(), secondLine.getCentreY() - 1.0f - 3.0f, 6.0f, 6.0f);
        secondLine.removeFromLeft (11.0f);
    }

    if (split.twoLines)
    {
        g.setFont (titleFont);
        g.setColour (palette::text);
        g.drawText (split.second, secondLine, juce::Justification::topLeft, false);
        return;
    }
    const auto subtitleFont = Look::uiFont (11.0f, 0);
    g.setFont (subtitleFont);
    g.setColour (palette::textFaint);
    g.drawText (dropLastWords (subtitleText, subtitleFont, secondLine.getWidth()), secondLine,
                juce::Justification::topLeft, false);
}

void EditorComponent::paintTimelineCards (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto bounds = area.toFloat();
    std::vector<juce::Rectangle<float>> cards;
    // The lanes block is in editor coordinates; the painter draws in its own.
    const auto lanes = (laidOut.lanesBlock - emptyState->getPosition()).toFloat();
    if (! lanes.isEmpty())
    {
        cards.push_back (bounds.withBottom (std::max (lanes.getY(), bounds.getY())));
        cards.push_back (bounds.withTop (std::min (lanes.getBottom(), bounds.getBottom())));
    }
    else
        cards.push_back (bounds);

    juce::Path corners;
    corners.addRectangle (bounds);
    for (const auto& card : cards)
        corners.addRoundedRectangle (card, 10.0f);
    corners.setUsingNonZeroWinding (false);
    g.setColour (palette::window);
    g.fillPath (corners);
    g.setColour (palette::separator);
    for (const auto& card : cards)
        g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);

    if (hasSong() || openInProgress)
        return;
    const auto timeline = laidOut.timeline - emptyState->getPosition();
    const int h = timeline.getHeight();
    g.setFont (Look::uiFont (15.0f, 2));
    g.setColour (palette::text);
    g.drawText ("Open a song to see its beats, bars and hits",
                juce::Rectangle<int> (timeline.getX(), timeline.getY() + (h - 28) / 2 - 14, timeline.getWidth(), 28),
                juce::Justification::centred, true);
    g.setFont (Look::uiFont (12.0f, 0));
    g.setColour (palette::textDim);
    g.drawText (processor.inReaper()
                    ? "WAV, FLAC, MP3 or AIFF, or a .velmora file. Use Open, drop the file here, or take the song from this track."
                    : "WAV, FLAC, MP3 or AIFF, or a .velmora file. Use Open, or drop the file here.",
                juce::Rectangle<int> (timeline.getX(), timeline.getY() + (h - 24) / 2 + 18, timeline.getWidth(), 24),
                juce::Justification::centred, true);
}

} // namespace vm_app
