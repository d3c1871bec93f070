#pragma once

// An editor over a processor with a small map of its own installed, for the tests of saving,
// leaving and the settings box; the processor's job threads can be held until the test opens
// them, so that a leave can be seen waiting for a save.

#include "tests/app/editor/editor_support.h"
#include "tests/app/state/state_map.h"
#include "tests/support/job_gate.h"
#include "tests/support/message_pump.h"

#include "core/song/loaded_song.h"

namespace velmora::test
{

struct LeavingEditor : EditorUnderTest
{
    explicit LeavingEditor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone)
        : EditorUnderTest (type)
    {
    }
    ~LeavingEditor()
    {
        open();
        editor = nullptr;
        processor = nullptr;
    }

    /** Installs the song of song.wav in the test's folder (or in its subfolder); without a
        place, the map has no file of its own and no audio to sit beside. */
    void install (bool withPlace = true, const char* subfolder = "")
    {
        auto song = state_song (folder.path() / subfolder / "song.wav");
        if (! withPlace)
        {
            auto placeless = std::make_shared<LoadedSong> (*song);
            placeless->audioPath.clear();
            placeless->wantedAudioPath.clear();
            placeless->mapPath.clear();
            song = placeless;
        }
        processor->songLoaded (song, false);
    }

    /** One marker more, as the editor adds it. */
    void edit (double t = 1.0) { add_edit (*processor, t); }

    /** Every job started from now on waits until open() is called. */
    void holdJobs() { gate.hold (*processor); }

    void open() { gate.open(); }

    /** Lets held jobs run and waits until no save runs and its end has been handed on. */
    void finishSaves()
    {
        open();
        ASSERT_TRUE (pump_until ([this] { return ! processor->isSaving(); }));
        pump_for (20);
    }

    /** The installed song with one edit, so that leaving asks. */
    void installEdited (bool withPlace = true, const char* subfolder = "")
    {
        install (withPlace, subfolder);
        edit();
    }

    JobGate gate;
};

} // namespace velmora::test
