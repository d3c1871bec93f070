#pragma once

// The show view's tests: the timeline tests' song (16 bars of 4/4 at 120 BPM, markers Intro
// 0.25 s, Verse 6.25 s, Chorus and Stab 12.25 s) open in a processor, and a show view of it.

#include "app/show/ShowView.h"
#include "tests/app/timeline/timeline_song.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::test
{

struct ShowSong
{
    ShowSong() { processor->songLoaded (timeline_song(), false); }

    std::unique_ptr<vm_app::Processor> processor = make_standalone();
};

/** The centres of the bar's beat dots, worked out from the dots row as the painting does. */
inline std::vector<juce::Point<int>> dotCentres (const vm_app::ShowView& view)
{
    const auto& pattern = view.showReadout().pattern;
    const auto row = view.areas().dots;
    const float n = static_cast<float> (pattern.size());
    float groups = 0.0f;
    for (const auto& slot : pattern)
        groups += slot.strong ? 1.0f : 0.0f;
    const float d = std::min (row.getWidth() / (n + 0.6f * (n - 1) + 0.5f * (groups - 1) + 0.7f), 0.55f * row.getHeight());
    std::vector<juce::Point<int>> centres;
    float x = row.getX() + 0.35f * d;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        if (i > 0)
            x += 1.6f * d + (pattern[i].strong ? 0.5f * d : 0.0f);
        centres.push_back ({ juce::roundToInt (x + d / 2.0f), juce::roundToInt (row.getCentreY()) });
    }
    return centres;
}

/** The centre of the playhead's knob at song time t of a song of that length, and its
    diameter, worked out from the progress track as the painting does. */
inline std::pair<juce::Point<int>, float> knobOf (const vm_app::ShowView& view, double t, double length)
{
    const auto track = view.areas().track;
    const float sp = view.areas().scale;
    const float B = std::max (10.0f * sp, 6.0f);
    const float e = std::max (13.0f * sp, 9.0f);
    const float y = track.getY() + track.getHeight() / 2.0f - B / 2.0f;
    return { { juce::roundToInt (track.getX() + t / length * track.getWidth()),
               juce::roundToInt (y - 12.0f * sp - 0.6f * e + e / 2.0f) },
             e };
}

} // namespace velmora::test
