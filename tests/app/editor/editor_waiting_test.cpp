// What the editor shows while it waits: an open that the helper program holds (it reads its
// request and never answers), and a leave that waits for a save whose job is held.

#include "app/editor/PromptBox.h"
#include "app/editor/StatusPanel.h"
#include "app/look/Palette.h"
#include "tests/app/editor/leaving_support.h"
#include "tests/support/window_fixture.h"
#include "tests/worker/analysis/test_song.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fstream>

namespace
{

using velmora::test::EditorUnderTest;
using velmora::test::LeavingEditor;
using velmora::test::pump_for;
using velmora::test::pump_until;
using velmora::test::WindowFixture;
using Leaving = vm_app::EditorComponent::Leaving;

/** A stand-in for vm-worker that takes its request and says nothing until its input closes. */
std::string silentHelper (const std::filesystem::path& folder)
{
    const auto path = folder / "silent-vm-worker";
    std::ofstream (path) << "#!/bin/sh\nexec cat > /dev/null\n";
    std::filesystem::permissions (path, std::filesystem::perms::owner_all);
    return path.string();
}

/** A second of silence at 22050 Hz, 16-bit mono. */
std::filesystem::path silentSong (const std::filesystem::path& path)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (juce::File (path.string()));
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 22050.0, 1, 16, {}, 0));
    if (writer != nullptr)
    {
        stream.release(); // the writer owns it now
        juce::AudioBuffer<float> silence (1, 22050);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }
    return path;
}

/** An editor whose processor starts the silent helper, with its cache in a folder of its own;
    the variables are set before the processor is made, which reads them. */
struct HeldOpen
{
    velmora::test::TempFolder folder { "velmora-held-open" };
    velmora::test::ScopedEnv helper { "VELMORA_WORKER_EXE", silentHelper (folder.path()).c_str() };
    velmora::test::ScopedEnv cache { "VELMORA_CACHE", (folder.path() / "cache").c_str() };
    EditorUnderTest t { juce::AudioProcessor::wrapperType_Standalone };
};

vm_app::EditorComponent::StatusPanel* statusPanelOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<vm_app::EditorComponent::StatusPanel*> (child))
            return panel;
    return nullptr;
}

//==================================================================================================
TEST (EditorWaiting, AnOpenTheHelperHoldsSaysAnalysingOnTheStatusCardUntilCancelled)
{
    HeldOpen h;
    auto& e = *h.t.editor;
    auto& processor = *h.t.processor;
    const WindowFixture fixture (e, 1320, 760);
    processor.openSong (silentSong (h.folder.path() / "song.wav"));
    WindowFixture::pump (300); // time enough for the helper to have its request
    ASSERT_TRUE (processor.opening()) << processor.openError();
    EXPECT_EQ (processor.openProgress().fileName, "song.wav");

    EXPECT_EQ (e.readout().data().message, "Analysing ...");
    EXPECT_EQ (e.subtitle(), "Analysing");
    auto* panel = statusPanelOf (e);
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), e.regions().statusPanel);
    const auto shot = fixture.snapshot();
    velmora::test::keepSnapshot (shot, "held open");
    const auto heading = juce::Rectangle<int> (24, 18, 300, 26) + panel->getPosition();
    EXPECT_GT (velmora::test::countNear (shot, heading, vm_app::palette::text, 40), 20) << "no \"Opening\" heading";
    EXPECT_GT (velmora::test::countNear (shot, e.titleArea().withHeight (17), vm_app::palette::text, 30), 20)
        << "no title: the opening file's name";

    panel->cancelButton().triggerClick();
    ASSERT_TRUE (pump_until ([&] { return ! processor.opening(); }));
    WindowFixture::pump (80);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (e.readout().data().message, "No song is open");
    EXPECT_EQ (e.subtitle(), "No song open");
}

TEST (EditorWaiting, AStageWithoutAPercentKeepsItsBarMovingOnTheScreen)
{
    HeldOpen h;
    auto& e = *h.t.editor;
    auto& processor = *h.t.processor;
    const WindowFixture fixture (e, 1320, 760);
    processor.openSong (silentSong (h.folder.path() / "song.wav"));
    WindowFixture::pump (300);
    ASSERT_TRUE (processor.opening()) << processor.openError();
    ASSERT_LT (processor.openProgress().percent, 0) << "the held stage gives no percent";
    auto* panel = statusPanelOf (e);
    ASSERT_NE (panel, nullptr);
    const auto track = panel->localAreaToGlobal (juce::Rectangle<int> (24, 90, panel->getWidth() - 164, 6));

    // The X screen as a person sees it, a few times in a row while the stage lasts.
    std::vector<juce::Image> shots;
    for (int i = 0; i < 4; ++i)
    {
        WindowFixture::pump (230);
        shots.push_back (WindowFixture::captureScreen());
        ASSERT_TRUE (shots.back().isValid());
    }
    velmora::test::keepSnapshot (shots.back(), "held open sweep");
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        EXPECT_GT (velmora::test::countNear (shots[i], track, vm_app::palette::accent, 8), 0) << "shot " << i << ": the bar shows work going on";
        if (i > 0)
        {
            EXPECT_GT (velmora::test::countDiffering (shots[i - 1], shots[i], track), 0) << "shot " << i << " is the one before it";
        }
    }

    panel->cancelButton().triggerClick();
    ASSERT_TRUE (pump_until ([&] { return ! processor.opening(); }));
}

#if VELMORA_HAVE_REAL_HELPER
/** The real vm-worker behind a filter that passes its event lines on as it writes them, up to
    the first of the given stage, and then holds the open there until its input closes. */
std::string helperHeldAt (const std::filesystem::path& folder, const std::string& stage)
{
    const auto path = folder / ("held-at-" + stage);
    std::ofstream (path) << "#!/bin/sh\n"
                         << "'" << VELMORA_WORKER_PROGRAM << "' \"$@\" | while IFS= read -r line; do\n"
                         << "  printf '%s\\n' \"$line\"\n"
                         << "  case \"$line\" in *'\"stage\":\"" << stage << "\"'*) cat > /dev/null; break;; esac\n"
                         << "done\n"
                         << "exec cat > /dev/null\n";
    std::filesystem::permissions (path, std::filesystem::perms::owner_all);
    return path.string();
}

TEST (EditorWaiting, EveryStageTheHelperStartsAtZeroKeepsItsBarMovingOnTheScreen)
{
    // The stages the helper sends only their 0 for, each for seconds on a long song.
    const std::pair<const char*, const char*> stages[] = {
        { "decode", "Reading the audio" },
        { "resample", "Resampling the audio" },
        { "mel", "Computing the spectrogram" },
        { "features", "Finding the transients" },
    };
    for (const auto& stage : stages)
    {
        // Named copies: clang cannot capture a structured binding in a lambda.
        const char* const code = stage.first;
        const char* const text = stage.second;
        velmora::test::TempFolder folder { "velmora-held-stage" };
        const velmora::test::ScopedEnv helper { "VELMORA_WORKER_EXE", helperHeldAt (folder.path(), code).c_str() };
        const velmora::test::ScopedEnv models { "VELMORA_MODELS", VELMORA_WORKER_TEST_MODELS };
        const velmora::test::ScopedEnv cache { "VELMORA_CACHE", (folder.path() / "cache").c_str() };
        EditorUnderTest t { juce::AudioProcessor::wrapperType_Standalone };
        auto& e = *t.editor;
        auto& processor = *t.processor;
        const WindowFixture fixture (e, 1320, 760);
        const auto song = folder.path() / "song.wav";
        analysis_test::write_song (song, { 12.0 });
        processor.openSong (song);
        ASSERT_TRUE (pump_until ([&] { return processor.openProgress().stage == text || ! processor.opening(); }, 3000))
            << code << ": the stage never came";
        ASSERT_TRUE (processor.opening()) << code << ": " << processor.openError();
        ASSERT_EQ (processor.openProgress().percent, 0) << code;
        auto* panel = statusPanelOf (e);
        ASSERT_NE (panel, nullptr);
        const auto card = panel->getScreenBounds();
        const auto track = panel->localAreaToGlobal (juce::Rectangle<int> (24, 90, panel->getWidth() - 164, 6));
        const auto stageLine = panel->localAreaToGlobal (juce::Rectangle<int> (24, 48, panel->getWidth() - 48, 22));

        // The X screen as a person sees it, a few times in a row while the stage lasts.
        std::vector<juce::Image> shots;
        for (int i = 0; i < 4; ++i)
        {
            WindowFixture::pump (230);
            shots.push_back (WindowFixture::captureScreen());
            ASSERT_TRUE (shots.back().isValid()) << code;
        }
        velmora::test::keepSnapshot (shots.back(), juce::String ("held at ") + code);
        for (std::size_t i = 0; i < shots.size(); ++i)
        {
            EXPECT_GT (velmora::test::countNear (shots[i], track, vm_app::palette::accent, 8), 0)
                << code << ", shot " << i << ": the bar shows work going on";
            if (i > 0)
            {
                EXPECT_GT (velmora::test::countDiffering (shots[i - 1], shots[i], track), 0)
                    << code << ", shot " << i << " is the one before it";
                // Only the bar moves: no percent comes and goes in the stage's line.
                EXPECT_EQ (velmora::test::countDiffering (shots[i - 1], shots[i], stageLine), 0) << code << ", shot " << i;
            }
        }
        EXPECT_TRUE (card.contains (track));

        panel->cancelButton().triggerClick();
        ASSERT_TRUE (pump_until ([&] { return ! processor.opening(); })) << code;
        WindowFixture::pump (80);
    }
}
#endif

TEST (EditorWaiting, TheSavingQuestionWaits300MsAndGoesWithTheSave)
{
    LeavingEditor t;
    t.installEdited();
    t.holdJobs();
    int closes = 0;
    t.editor->whenSafeToLeave ([&] { ++closes; }, Leaving::closeWindow);
    const double asked = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (t.editor->answerPrompt ("Save"));
    ASSERT_TRUE (t.processor->isSaving());

    // The editor's timer refreshes it while the loop runs. A question seen at a moment less than
    // 300 ms after the save began was raised earlier still; seen later, it may be on time.
    bool early = false;
    while (juce::Time::getMillisecondCounterHiRes() - asked < 280.0)
    {
        pump_for (10);
        early = early
                || (t.editor->promptText() == "saving" && juce::Time::getMillisecondCounterHiRes() - asked < 300.0);
    }
    EXPECT_FALSE (early) << "the saving question came before 300 ms";

    ASSERT_TRUE (pump_until ([&] { return t.editor->promptText() == "saving"; })) << "the held save is asked about";
    const auto& q = t.editor->promptBox().question();
    EXPECT_EQ (q.title, "Saving...");
    EXPECT_EQ (q.text, juce::String (t.processor->pathBeingSaved().filename().string())
                           + " is being written. The window closes as soon as it is saved. (On a network or slow "
                             "drive this can take a while.)");
    ASSERT_EQ (q.buttons.size(), 1u);
    EXPECT_EQ (q.buttons[0].first, "Keep the window open");
    EXPECT_EQ (closes, 0);

    t.finishSaves();
    EXPECT_FALSE (t.editor->isPromptShowing()) << "the question goes with the save";
    EXPECT_EQ (closes, 1);
}

} // namespace
