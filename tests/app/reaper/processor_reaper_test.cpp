// The processor's REAPER operations inside the stand-in REAPER: the deferred apply, the two
// questions and their answers, the log, the grid check, the refusals, and the play position.

#include "tests/app/reaper/reaper_scene.h"

#include <gtest/gtest.h>

namespace vm_app::test
{
namespace
{

// Nanoseconds: the playhead test adds 5'000'000 for 5 ms. It stands at file scope because the
// processor is given a plain function, which cannot carry a value of its own. It keeps its value
// between tests, so a test sets it before use.
std::int64_t fakeNow = 0;
std::int64_t fakeClock()
{
    return fakeNow;
}

/** A host transport standing at a time, playing or not. */
struct FixedPlayHead : juce::AudioPlayHead
{
    // Only the time and the playing flag are filled in. The tempo, the bar position and the other
    // optional fields stay unset, so code under test cannot count on them here.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setIsPlaying (playing);
        return info;
    }
    double seconds = 0.0;
    bool playing = false;
};

// An apply is held back until a second has passed since the host was told of a state change.
// Requests made while one is waiting join it, so the two calls below give one apply and one undo
// block.
TEST (ReaperApply, AnApplyRightAfterAStateChangeRunsOnceASecondLater)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 0.0);
    scene.processor->setClickBeats (true); // the plug-in tells the host its state changed
    // Read right after the change, as the start of the one-second wait measured below.
    const auto toldAt = juce::Time::getMillisecondCounter();

    scene.processor->applyToReaper (false);
    scene.processor->applyToReaper (false);
    EXPECT_TRUE (scene.processor->reaperApplyWaiting());
    // No undo block has been opened, which shows that the project is untouched while the apply
    // waits.
    EXPECT_EQ (scene.reaper.countCalls ("Undo_BeginBlock2"), 0u);

    ASSERT_TRUE (velmora::test::pump_until ([&] { return scene.processor->reaperApplies() > 0; }));
    // The counter is unsigned 32-bit, so the difference stays right even if the counter wraps
    // during the wait.
    EXPECT_GE (juce::Time::getMillisecondCounter() - toldAt, 1000u);
    // Further pumping gives a second, unwanted apply the time to show itself before the count is
    // checked.
    velmora::test::pump_for (300);
    EXPECT_EQ (scene.processor->reaperApplies(), 1u);
    EXPECT_FALSE (scene.processor->reaperApplyWaiting());
    EXPECT_EQ (scene.reaper.countCalls ("Undo_BeginBlock2"), 1u);
}

// The questions come one at a time and in a fixed order, the place before the tempo map. Each
// confirmation adds its consent and runs the apply again, until nothing is left to ask.
TEST (ReaperApply, AsksForThePlaceThenForTheTempoMapThenApplies)
{
    ReaperScene scene;
    scene.installSong (2.0);
    const auto other = scene.folder.path() / "guitar.wav";
    ReaperScene::writeFile (other, 10, 'g');
    scene.addItem (other, 0.0, 30.0);
    // One marker is enough for the project to count as having a tempo map of its own, which is
    // what brings up the second question.
    ASSERT_TRUE (scene.reaper.project().add_tempo_marker (0, 0.0, 97.0, 4, 4));

    auto& processor = *scene.processor;
    processor.applyToReaper (false);
    // A reference, not a copy: the checks after each confirmation read the processor's current
    // question through it.
    const auto& question = processor.reaperQuestion();
    ASSERT_TRUE (question.up);
    EXPECT_EQ (question.id, "reaper-place");
    EXPECT_EQ (question.question, "Apply at the position saved in the map?");
    EXPECT_EQ (question.button, "Apply there");
    EXPECT_EQ (question.detail, processor.songPlacement().warning);
    EXPECT_EQ (question.count, 1u);
    EXPECT_EQ (scene.lastLog(), "asked: " + question.detail);

    processor.confirmReaper();
    ASSERT_TRUE (question.up);
    EXPECT_EQ (question.id, "reaper-tempo");
    EXPECT_EQ (question.question, "Replace REAPER's tempo map?");
    EXPECT_EQ (question.button, "Replace it");
    EXPECT_EQ (question.detail.rfind ("This project already has a tempo map (1 tempo marker)", 0), 0u) << question.detail;
    EXPECT_TRUE (question.consent.replaceTempoMap);
    // The consent to the place is carried into the second question. If it were dropped, confirming
    // the tempo map would only ask for the place again.
    EXPECT_TRUE (question.consent.applyAtSavedPosition);
    EXPECT_EQ (question.count, 2u);

    processor.confirmReaper();
    EXPECT_FALSE (question.up);
    EXPECT_EQ (processor.reaperApplies(), 1u);
    const auto& log = processor.reaperLog();
    // Two lines precede the apply's own. The grid check follows the apply without being called
    // for, so its line comes last.
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[2].rfind ("applied: Applied to the REAPER project: ", 0), 0u) << log[2];
    EXPECT_EQ (log[3].rfind ("grid: REAPER's grid matches the map", 0), 0u) << log[3];
    EXPECT_FALSE (processor.reaperResult().problem);
    EXPECT_TRUE (processor.statusLine().isEmpty());
    EXPECT_EQ (processor.resultLine().toStdString(), processor.reaperResult().text);
    // The map went in at its saved position: REAPER's first map bar starts at 2 + 0.5 s.
    EXPECT_NEAR (scene.reaper.project().measure_start (1), 2.5, 1e-9);
}

// Declining either question leaves the project unchanged. The answer goes to the log and the
// result, each in its own words, and not to the status line.
TEST (ReaperApply, DecliningKeepsTheProjectAndSaysWhat)
{
    struct Case
    {
        const char* name;
        bool otherAudio; // the place question comes first
        const char* log;
        const char* text;
    };
    const Case cases[] = {
        { "tempo question", false, "kept: the project's own tempo map",
          "Nothing was applied: the project keeps its own tempo map." },
        { "place question", true, "kept: nothing applied", "Nothing was applied." },
    };
    for (const auto& c : cases)
    {
        ReaperScene scene;
        scene.installSong();
        if (c.otherAudio)
        {
            ReaperScene::writeFile (scene.folder.path() / "other.wav", 10, 'o');
            // This audio is not the song, so the place is in doubt. The tempo marker below is
            // there in both cases, which shows that the place is asked about first.
            scene.addItem (scene.folder.path() / "other.wav", 0.0, 30.0);
        }
        else
            scene.addItem (scene.songFile, 0.0);
        scene.reaper.project().add_tempo_marker (0, 0.0, 97.0, 4, 4);
        auto& processor = *scene.processor;
        // A known text to compare with later: it must still be there after the question is
        // declined.
        processor.setStatus ("before");

        processor.declineReaper(); // nothing is up: nothing happens
        EXPECT_TRUE (processor.reaperLog().empty()) << c.name;

        processor.applyToReaper (false);
        ASSERT_TRUE (processor.reaperQuestion().up) << c.name;
        processor.declineReaper();
        EXPECT_FALSE (processor.reaperQuestion().up) << c.name;
        EXPECT_TRUE (processor.reaperQuestion().detail.empty()) << c.name;
        EXPECT_EQ (scene.lastLog(), c.log) << c.name;
        EXPECT_EQ (processor.reaperResult().text, c.text) << c.name;
        EXPECT_FALSE (processor.reaperResult().problem) << c.name;
        EXPECT_EQ (processor.statusLine(), "before") << c.name;
        EXPECT_EQ (scene.reaper.countCalls ("Undo_BeginBlock2"), 0u) << c.name;

        // The log's length is the measure: a confirmation that did anything would add a line to
        // it.
        const auto lines = processor.reaperLog().size();
        processor.confirmReaper(); // taken down: confirming does nothing either
        EXPECT_EQ (processor.reaperLog().size(), lines) << c.name;
    }
}

// A question belongs to the song it was asked for. Were it to outlive that song, an answer meant
// for the old map would apply the new one.
TEST (ReaperApply, ANewSongTakesTheQuestionDown)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 0.0);
    ASSERT_TRUE (scene.reaper.project().add_tempo_marker (0, 0.0, 97.0, 4, 4));
    auto& processor = *scene.processor;
    processor.applyToReaper (false);
    ASSERT_TRUE (processor.reaperQuestion().up);

    // The same song with its history kept is still the one asked about.
    processor.songLoaded (processor.currentSong().first, true);
    EXPECT_TRUE (processor.reaperQuestion().up);

    // installSong passes false for the kept history, so this counts as a new song although the
    // file is the same.
    scene.installSong();
    const auto& question = processor.reaperQuestion();
    EXPECT_FALSE (question.up);
    EXPECT_TRUE (question.question.empty());
    EXPECT_TRUE (question.detail.empty());
    EXPECT_TRUE (question.button.empty());
    const auto lines = processor.reaperLog().size();
    processor.confirmReaper(); // nothing is up: the old song's answer applies nothing
    EXPECT_EQ (processor.reaperLog().size(), lines);
    EXPECT_EQ (processor.reaperApplies(), 0u);
}

// Each refusal is found before an undo block opens. The log line has "failed: " in front, while
// the status line shows the bare text and the result is marked as a problem.
TEST (ReaperApply, RefusalsAreLoggedAndShown)
{
    struct Case
    {
        const char* name;
        bool connect;
        bool song;
        bool ownProject;
        const char* text;
    };
    const Case cases[] = {
        { "not in REAPER", false, true, true, "Velmora is not connected to REAPER, so nothing was applied." },
        { "no map", true, false, true, "There is no beat map, so nothing was applied. Open a song first." },
        { "unknown project", true, true, false, "Velmora cannot tell which REAPER project it is in, so nothing was applied." },
    };
    for (const auto& c : cases)
    {
        ReaperScene scene;
        // A fresh plug-in that was never handed the host's context, so it has no connection to
        // REAPER. It has to be replaced before the song is installed, or the song would go to the
        // old processor.
        if (! c.connect)
            scene.processor = velmora::test::make_plugin();
        if (c.song)
            scene.installSong();
        if (! c.ownProject)
            scene.reaper.parentProject = nullptr;
        scene.processor->applyToReaper (false);
        EXPECT_EQ (scene.lastLog(), std::string ("failed: ") + c.text) << c.name;
        EXPECT_EQ (scene.processor->statusLine(), c.text) << c.name;
        EXPECT_TRUE (scene.processor->reaperResult().problem) << c.name;
        EXPECT_EQ (scene.reaper.countCalls ("Undo_BeginBlock2"), 0u) << c.name;
    }
}

// Applying ties the grid to the item's place at that moment. Moving the item by 10 ms leaves the
// grid behind, so all eight bars of the song lie 10.0 ms early.
TEST (ReaperGrid, AnItemMovedAfterTheApplyShowsEveryBarEarlyOnTheStatusLine)
{
    ReaperScene scene;
    scene.installSong();
    auto& item = scene.addItem (scene.songFile, 4.0);
    scene.processor->applyToReaper (false);
    // The item plays the song and the project has no tempo marker, so there is nothing to ask and
    // the apply is done within the call.
    ASSERT_EQ (scene.processor->reaperApplies(), 1u) << scene.lastLog();

    item.position = 4.01;
    scene.processor->checkReaperGrid();
    const auto& result = scene.processor->reaperResult();
    ASSERT_TRUE (result.grid.has_value());
    EXPECT_EQ (result.grid->mismatches.size(), 8u);
    EXPECT_TRUE (result.problem);
    EXPECT_EQ (scene.lastLog(), "grid: " + result.text);
    EXPECT_NE (result.text.find ("is 10.0 ms early"), std::string::npos) << result.text;
    EXPECT_EQ (scene.processor->statusLine().toStdString(), result.text);
    // A problem is shown on the status line alone. The result line stays empty so that the same
    // text does not appear twice.
    EXPECT_TRUE (scene.processor->resultLine().isEmpty());
}

// While the host plays, the shown time is the block's host time plus the clock time passed since
// that block, turned into song time through the item's position and play rate.
TEST (Playhead, ThePlugInShowsTheHostTimeInSongTime)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 2.0).take->playRate = 2.0;
    scene.processor->refreshPlacement (false);
    scene.processor->setClock (&fakeClock);
    // 480 samples at 48000 Hz last 10 ms, so the 5 ms added below stay inside the block.
    scene.processor->setRateAndBufferSizeDetails (48000.0, 480);
    scene.processor->prepareToPlay (48000.0, 480);
    FixedPlayHead head;
    head.seconds = 5.0;
    head.playing = true;
    scene.processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    // The clock is set before the block is processed, because later readings are measured from its
    // value at that point.
    fakeNow = 1'000'000'000;
    scene.processor->processBlock (buffer, midi);

    fakeNow += 5'000'000; // 5 ms into the 10 ms block
    // 5.0 s plus 5 ms is 5.005. Less the item's start at 2.0 that is 3.005, and at rate 2.0 it
    // gives 6.01 s of the song.
    EXPECT_NEAR (scene.processor->playheadSeconds(), (5.005 - 2.0) * 2.0, 1e-9);

    // With the transport stopped, the position comes from the editor's own playhead and the host's
    // 5.0 s no longer counts.
    head.playing = false;
    scene.processor->processBlock (buffer, midi);
    scene.processor->editorModel().set_playhead (1.25);
    EXPECT_EQ (scene.processor->playheadSeconds(), 1.25);
    // The play head is a local that is destroyed before the scene, so the processor must let go of
    // its pointer first.
    scene.processor->setPlayHead (nullptr);
}

TEST (Playhead, WithoutASongViewItIsZero)
{
    ReaperScene scene;
    EXPECT_EQ (scene.processor->playheadSeconds(), 0.0);
}

} // namespace
} // namespace vm_app::test
