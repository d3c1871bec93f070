#pragma once

// A processor with a song of state_song installed, and a gate that holds its job threads until
// the test opens it, so that what happens while a save or an export runs can be seen.

#include "tests/app/state/state_map.h"
#include "tests/support/job_gate.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test
{

class StateProcessor : public ::testing::Test
{
protected:
    /** Makes the processor under test as the standalone program or the plug-in does. */
    vm_app::Processor& make (bool plugin = false)
    {
        processor = plugin ? make_plugin() : make_standalone();
        return *processor;
    }

    /** Every job started from now on waits until open() is called. */
    void holdJobs (vm_app::Processor& processor) { gate.hold (processor); }

    void open() { gate.open(); }

    std::shared_ptr<const LoadedSong> install (vm_app::Processor& processor, int bars = 8)
    {
        auto song = state_song (folder.path() / "song.wav", bars);
        processor.songLoaded (song, false);
        return song;
    }

    /** Adds a marker through the processor, as the editor does. */
    static void edit (vm_app::Processor& processor, double t) { add_edit (processor, t); }

    // The gate opens before the processor is destroyed, which joins the jobs waiting on it.
    void TearDown() override
    {
        open();
        processor.reset();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TempFolder folder;
    JobGate gate;
    std::unique_ptr<vm_app::Processor> processor;
};

} // namespace velmora::test
