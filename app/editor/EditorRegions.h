#pragma once

// Where the editor's regions lie for a given size: a pure function of the size, the layout
// record and the numbers the later views give (the timeline's ideal height, the marker list's
// row heights, the notes block's height), so that it can be tested and timed without a window.

#include "app/processor/UiLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vm_app
{

/** What the timeline tells the layout: its ideal height, where its lanes block and hits
    header band lie (in its own coordinates, empty when it has none) and its lane space. */
struct TimelineNumbers
{
    int idealHeight = 0;
    juce::Rectangle<int> lanesBlock;
    juce::Rectangle<int> headerBand;
    int laneRows = 0;      ///< hit-lane rows shown
    int laneTotal = 0;     ///< their total height
    int laneAvailable = 0; ///< the height the rows may share
    int laneReserved = 0;  ///< what the other bands keep of it
};

/** What an open in progress shows on the status card. */
struct OpenProgress
{
    juce::String name;  ///< the file being opened
    juce::String stage; ///< the stage text
    int percent = -1;   ///< 0..100; negative when the open cannot tell
};

/** What the layout needs to know besides the size. */
struct RegionInputs
{
    int width = 0;
    int height = 0;
    UiLayout layout;
    bool versionStrip = false;  ///< the project's and the file's version of the map differ
    bool listDocked = false;    ///< the marker list is shown and not floating
    bool sidePanelOpen = false; ///< the automatic-markers or find-similar panel takes the side content
    int markerRows = 0;         ///< the song's marker rows
    TimelineNumbers timeline;
    /** The marker list's height for (rows, width, at most rows); none: 26 px a row plus 52. */
    std::function<int (int rows, int width, int maximumRows)> markerListHeight;
    /** The notes block's height at a width; none: 0. */
    std::function<int (int width)> notesHeight;
    // The notice line.
    bool notice = false; ///< a notice is shown
};

/** The rectangles of one layout, in editor coordinates; an empty rectangle is not shown. */
struct EditorRegions
{
    bool compact = false;
    juce::Rectangle<int> captionBar, toolBar, content;
    juce::Rectangle<int> versionStrip, keepProject, loadFile, showDifferences;
    juce::Rectangle<int> side, mainColumn, list, mainArea;
    int listAutomaticHeight = 0; ///< 0 without a docked list
    int listMinimum = 0;         ///< the list's smallest height, m - 52
    juce::Rectangle<int> trackStrip, timeline, useTrackAudio, statusPanel;
    juce::Rectangle<int> lanesBlock, hitsHeader; ///< in editor coordinates; empty without them
    // The side panel's contents: folded, only the button; else tabs and one content.
    juce::Rectangle<int> showSidePanel, tabRow, songTab, automaticTab, similarTab, sideContent;
    juce::Rectangle<int> notes, factsBand, factsView;
    int factsWidth = 0; ///< the width the facts panel is laid out at
    // The notice line: its card under the version strip, and the OK button at the card's right.
    juce::Rectangle<int> notice, noticeOk;
};

/** The marker list's height of (rows, width, maximum rows) when no list gives one: 26 px a
    shown row plus 52. */
[[nodiscard]] int plainMarkerListHeight (int rows, int width, int maximumRows);

/** Lays the editor out as its resized does, without touching a component. */
[[nodiscard]] EditorRegions layoutEditorRegions (const RegionInputs& in);

} // namespace vm_app
