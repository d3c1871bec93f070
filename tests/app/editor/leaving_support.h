#pragma once

// An editor over a processor with a small map of its own installed, for the tests of saving,
// leaving and the settings box; the processor's job threads can be held until the test opens
// them, so that a leave can be seen waiting for a save.

#include "tests/app/editor/editor_support.h"
#include "tests/app/state/state_map.h"
#include "tests/support/message_pump.h"

#include "core/editing/command.h"
#include "core/song/loaded_song.h"

#include <future>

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
    void edit (double t = 1.0)
    {
        ASSERT_TRUE (processor->run (AddMarker { t, "Edit", std::nullopt, "", 0 }, AddedAt::editor, false))
            << processor->statusLine();
    }

    /** Every job started from now on waits until open() is called. */
    void holdJobs()
    {
        gate = std::make_shared<std::promise<void>>();
        auto opened = gate->get_future().share();
        processor->setThreadStarter ([opened] (std::function<void()> procedure) {
            return std::thread ([opened, procedure = std::move (procedure)] { opened.wait(); procedure(); });
        });
    }

    void open()
    {
        if (gate != nullptr)
            std::exchange (gate, nullptr)->set_value();
    }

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

    std::shared_ptr<std::promise<void>> gate;
};

} // namespace velmora::test
