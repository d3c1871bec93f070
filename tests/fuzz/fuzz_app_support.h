#pragma once

// Shared by the libFuzzer targets of the application layer: JUCE set up once for the whole
// run, a processor as either deliverable makes it, and the message loop run until everything
// posted so far has been handled, so that nothing an input posts outlives it.

#include "app/processor/Processor.h"
#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace velmora_fuzz
{

/** JUCE's GUI set up for as long as the program runs; settings are never read or written.
    Never shut down: at exit JUCE's own statics may already be gone. */
inline void setUpJuce()
{
    static const bool done = [] {
        ::setenv ("VELMORA_SETTINGS", "off", 1);
        static auto* const juce = new juce::ScopedJuceInitialiser_GUI();
        return juce != nullptr;
    }();
    (void) done;
}

/** What a target keeps for the whole run, never destroyed, for the same reason. */
template <typename Made>
Made& keptForTheRun (std::unique_ptr<Made> made)
{
    return *made.release();
}

/** A song of 16 bars, one of them in 3/4, with three markers, kept for the whole run. */
inline std::shared_ptr<const velmora::LoadedSong> smallSong()
{
    static const auto song = [] {
        std::vector<velmora::test::BarSpec> bars (16);
        bars[4].num = 3;
        bars[4].beats = 3;
        return velmora::test::make_song (bars, 0.5, nullptr, { 1.0, 2.0, 3.0 });
    }();
    return song;
}

/** Runs the message loop until every message posted before the call has been delivered. */
inline void drainMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    while (! reached)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

/** Puts back, before each input, the choices whose text a line can type and a later reply can
    quote (the marker name pattern, the automatic markers' form, the export's choices, the marker
    list's filters), as a fresh processor holds them: a reply is judged against its own input's
    words only, so nothing an earlier input typed may reach it. */
inline void forgetTypedChoices (vm_app::Processor& processor)
{
    struct Fresh
    {
        std::string namePattern;
        velmora::AutoMarkerForm form;
        velmora::ExportSettings exportChoices;
    };
    static const Fresh fresh = [&processor] {
        return Fresh { processor.editorModel().markerNamePattern, processor.autoMarkerForm(), processor.editableExportSettings() };
    }();
    processor.editorModel().markerNamePattern = fresh.namePattern;
    processor.autoMarkerForm() = fresh.form;
    processor.editableExportSettings() = fresh.exportChoices;
    processor.filterList ("");
    processor.setListNameFilter (std::nullopt);
}

/** Runs the message loop until the processor has no open running (a state it installs starts
    one, to look for the song's audio) and every message posted by then has been delivered, so
    that no open of one input is still running, or holding what it made, when the next begins. */
inline void settle (vm_app::Processor& processor)
{
    drainMessages();
    while (processor.opening() || processor.stateArriving())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    drainMessages();
}

} // namespace velmora_fuzz
