#pragma once

// The marker list's tests: the timeline tests' song with 30 more markers ("Hit 1" ... "Hit 30",
// every 0.5 s from 16.25 s), so that the list scrolls, and a docked-size panel of it in a window.

#include "app/list/MarkerListPanel.h"
#include "core/editing/command.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/window_driver.h"

namespace velmora::test
{

inline std::shared_ptr<const LoadedSong> list_song()
{
    auto map = timeline_map();
    const Grid grid (map);
    for (int i = 1; i <= 30; ++i)
    {
        auto c = cue (100 + i, 16.25 + 0.5 * (i - 1), "Hit " + std::to_string (i));
        c.pos = grid.position_at (c.t);
        map.cues.push_back (c);
    }
    map.raise_next_ids();
    return song_of (std::move (map));
}

/** A processor with the list song open and a list panel 1320 wide, seven rows high, shown. */
struct ListWindow
{
    explicit ListWindow (int width = 1320)
    {
        processor->songLoaded (list_song(), false);
        processor->setListShown (true);
        panel.setSize (width, vm_app::markerListHeight (7, width, 7));
        panel.refresh();
        fixture = std::make_unique<WindowFixture> (panel, width, panel.getHeight());
        WindowFixture::pump (60);
    }

    /** The centre of a cell of a visible row. */
    [[nodiscard]] juce::Point<float> cellCentre (int row, vm_app::MarkerListPanel::Column column) const
    {
        return panel.cellBounds (row, column).getCentre().toFloat();
    }

    std::unique_ptr<vm_app::Processor> processor = make_standalone();
    vm_app::MarkerListPanel panel { *processor };
    std::unique_ptr<WindowFixture> fixture;
};

} // namespace velmora::test
