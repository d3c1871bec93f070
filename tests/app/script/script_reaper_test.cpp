// The text command interface's "reaper" group inside the stand-in REAPER: an apply or a yes is
// done only when that line applied the map, and a question, a deferral or a refusal each give
// their own reply.

#include "app/script/ScriptLine.h"
#include "tests/app/reaper/reaper_scene.h"

#include <gtest/gtest.h>

namespace vm_app::test
{
namespace
{

/** The reply of a line, or "(done)" when it was carried out. */
std::string run (ReaperScene& scene, const std::string& line)
{
    std::string reply;
    return runScriptLine (*scene.processor, line, reply) ? "(done)" : reply;
}

const std::string tempoQuestion = "the apply waits for an answer: Replace REAPER's tempo map? ";

TEST (ScriptReaper, WordsWithoutAQuestionUpAndUnknownWords)
{
    ReaperScene scene;
    scene.installSong();
    const std::pair<const char*, const char*> cases[] = {
        { "reaper yes", "no question of the apply is up" },
        { "reaper replace", "no question of the apply is up" },
        { "reaper no", "no question of the apply is up" },
        { "reaper keep", "no question of the apply is up" },
        { "reaper", "reaper takes apply, replace (yes), keep (no), check or track-audio" },
        { "reaper apply now", "reaper takes apply, replace (yes), keep (no), check or track-audio" },
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ (run (scene, line), reply) << line;
    EXPECT_TRUE (scene.processor->reaperLog().empty());
}

TEST (ScriptReaper, AnApplyIsDoneWhenItAppliedTheMap)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 0.0);
    EXPECT_EQ (run (scene, "reaper apply"), "(done)");
    EXPECT_EQ (scene.processor->reaperApplies(), 1u);
    EXPECT_EQ (run (scene, "reaper check"), "(done)");
    EXPECT_EQ (scene.lastLog().rfind ("grid: ", 0), 0u) << scene.lastLog();
}

TEST (ScriptReaper, AQuestionLeftWaitingIsTheReplyAndItsAnswersFollow)
{
    for (const bool yes : { true, false })
    {
        ReaperScene scene;
        scene.installSong();
        scene.addItem (scene.songFile, 0.0);
        ASSERT_TRUE (scene.reaper.project().add_tempo_marker (0, 0.0, 97.0, 4, 4));

        const auto reply = run (scene, "reaper apply");
        ASSERT_TRUE (scene.processor->reaperQuestion().up);
        EXPECT_EQ (reply, tempoQuestion + scene.processor->reaperQuestion().detail + " (reaper yes or reaper no)");
        EXPECT_EQ (scene.processor->reaperApplies(), 0u);

        EXPECT_EQ (run (scene, yes ? "reaper replace" : "reaper keep"), "(done)");
        EXPECT_EQ (scene.processor->reaperApplies(), yes ? 1u : 0u);
        EXPECT_FALSE (scene.processor->reaperQuestion().up);
    }
}

TEST (ScriptReaper, AnOlderAppliedLineIsNotThisLinesAnswer)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 0.0);
    ASSERT_EQ (run (scene, "reaper apply"), "(done)");

    // A refusal of this line, after a log that ends well.
    scene.reaper.parentProject = nullptr;
    EXPECT_EQ (run (scene, "reaper apply"), "Velmora cannot tell which REAPER project it is in, so nothing was applied.");
    scene.reaper.parentProject = &scene.reaper.current();

    // A deferred apply has not applied anything yet.
    scene.processor->setClickBeats (true); // the host is told of a change
    EXPECT_EQ (run (scene, "reaper apply"), "the apply waits a second for the host to store the project, and then runs");
    EXPECT_TRUE (scene.processor->reaperApplyWaiting());
    ASSERT_TRUE (velmora::test::pump_until ([&] { return scene.processor->reaperApplies() == 2; }));
}

TEST (ScriptReaper, OutsideReaperEveryLineIsRefused)
{
    ReaperScene scene;
    scene.processor = velmora::test::make_plugin();
    scene.installSong();
    for (const char* line : { "reaper apply", "reaper yes", "reaper check", "reaper track-audio", "reaper bogus" })
        EXPECT_EQ (run (scene, line), "Velmora is not in REAPER") << line;
    EXPECT_TRUE (scene.processor->reaperLog().empty());
}

} // namespace
} // namespace vm_app::test
