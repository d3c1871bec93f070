#pragma once

// Test support for the side panels and the export box: songs of sixteen 4/4 bars, four
// find-similar matches, and the look on a panel.

#include "tests/app/editor/leaving_support.h"
#include "tests/app/processor/test_song.h"
#include "tests/support/look_on.h"
#include "tests/support/processor_maker.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace velmora::test
{

/** Sixteen 4/4 bars, beats every half second from 0.5 s, with the given lanes in the view. */
inline std::shared_ptr<const LoadedSong> sixteenBars (const std::vector<std::string>& lanes = {})
{
    auto song = std::make_shared<LoadedSong> (*make_song (std::vector<BarSpec> (16), 0.5));
    if (! lanes.empty())
    {
        auto view = std::make_shared<SongView> (*song->view);
        for (const auto& name : lanes)
        {
            ViewLane lane;
            lane.name = name;
            lane.title = name;
            view->lanes.push_back (lane);
        }
        song->view = view;
    }
    return song;
}

/** The editor of a standalone processor over a song, in a window of 1320 x 760 with the keys;
    its job threads can be held (LeavingEditor) and are let go before the editor goes. */
struct EditorInWindow : LeavingEditor
{
    explicit EditorInWindow (std::shared_ptr<const LoadedSong> song)
    {
        processor->songLoaded (std::move (song), false);
        window.emplace (*editor, 1320, 760);
        driver.emplace (*editor);
        editor->grabKeyboardFocus(); // as the main window gives its content the keys
        WindowFixture::pump (50);
    }
    ~EditorInWindow()
    {
        driver.reset();
        window.reset();
    }

    /** A click at the centre of parent's child of that name, parent being the editor or inside it. */
    void clickIn (juce::Component& parent, const juce::String& name)
    {
        const auto area = editor->getLocalArea (&parent, childNamed<juce::Component> (parent, name).getBounds());
        driver->click (area.getCentre().toFloat());
        WindowFixture::pump (40);
    }

    std::optional<WindowFixture> window;
    std::optional<WindowDriver> driver;
};

/** Four matches of 2 s at 4, 10, 16 and 22 s of a search from 0.5 to 2.5 s, at sensitivity 1. */
inline void setFourMatches (vm_app::Processor& processor)
{
    SimilarResult result;
    result.t0 = 0.5;
    result.t1 = 2.5;
    for (const double start : { 4.0, 10.0, 16.0, 22.0 })
        result.matches.push_back ({ start, 2.0, 0.95, false, 0 });
    auto& session = processor.similarSession();
    session.sensitivity = 1.0;
    session.set_result (result);
}

/** Sixteen 4/4 bars from 0.5 s with markers at 1 and 5 s and a kick lane, for the exports. */
inline std::shared_ptr<const LoadedSong> exportSong()
{
    auto map = *make_song (std::vector<BarSpec> (16), 0.5, nullptr, { 1.0, 5.0 })->map;
    map.lanes = std::make_shared<const Lanes> (hit_lanes ({ { "kick", { 0.5, 2.5, 4.5, 6.5 } } }));
    return song_of (std::move (map));
}

} // namespace velmora::test
