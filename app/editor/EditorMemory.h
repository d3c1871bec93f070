#pragma once

// What the editor's refresh remembers between runs, so that each run touches only what changed.

#include "app/editor/EditorComponent.h"
#include "app/editor/ReadoutBox.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace vm_app
{

struct EditorComponent::Memory
{
    std::int64_t layoutRevision = -1;
    const velmora::SongView* factsView = nullptr;
    std::int64_t factsLoad = -1;
    std::weak_ptr<const velmora::SongView> measuredView;
    juce::String widestMeter;
    bool barsToCheck = false; ///< whether the measured view has a bar to check
    juce::String title;
    ReadoutBox::Data readout;
    juce::String bands;
    std::pair<bool, std::uint64_t> bandsKey; ///< a song, and the model's lane change count it was written for
    bool autoShown = false;
    bool similarShown = false;
    bool bannerShown = false;
    juce::String banner;
    juce::String notice;
    bool noticeError = false;
    bool noticeResult = false;
    std::int64_t modelRevision = -1;
    bool playing = false;
    bool dimmed = false;
    double savingSince = 0.0; ///< milliseconds of the system timer; 0 while no leave waits
    bool replaceShown = false;
    bool conflictShown = false;
    std::uint64_t reaperRevision = 0;
    bool first = true;
};

} // namespace vm_app
