#pragma once

// Test support for the side panels: songs of sixteen 4/4 bars, and the look on a panel.

#include "app/look/Look.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora::test
{

/** The product's look on a component for as long as it lives. */
struct LookOn
{
    explicit LookOn (juce::Component& component) : target (component) { target.setLookAndFeel (&look); }
    ~LookOn() { target.setLookAndFeel (nullptr); }

    vm_app::Look look;
    juce::Component& target;
};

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

} // namespace velmora::test
