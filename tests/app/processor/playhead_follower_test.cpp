// The standalone program's shown position on a fake clock: it waits out the output latency
// after a seek, holds a pause, and eases in after a start.

#include "app/processor/PlayheadFollower.h"

#include <gtest/gtest.h>

namespace vm_app
{
namespace
{

constexpr std::int64_t ms = 1'000'000;

struct Listening
{
    PlayheadFollower follower;
    int view = 0;
    double latency = 0.05;

    double at (std::int64_t nowMs, bool playing, double position, double editor = 0.0)
    {
        PlayheadFollower::Inputs in;
        in.view = &view;
        in.now = nowMs * ms;
        in.playing = playing;
        in.position = position;
        in.playPosition = position;
        in.latency = latency;
        in.editorPlayhead = editor;
        return follower.follow (in);
    }
};

TEST (PlayheadFollower, ASeekBackWhilePlayingWaitsUntilTheNewAudioIsHeard)
{
    Listening run;
    // Playing from 20 s: the heard position is 50 ms behind the rendered one.
    EXPECT_NEAR (run.at (0, true, 20.0), 19.95, 1e-12);
    EXPECT_NEAR (run.at (100, true, 20.1), 20.05, 1e-12);
    // Seek back 10 s: the old audio is still heard for about 50 ms.
    const double afterSeek = run.at (110, true, 10.01);
    EXPECT_NEAR (afterSeek, 20.06, 1e-9);
    const double later = run.at (140, true, 10.04);
    EXPECT_GE (later, afterSeek);
    EXPECT_LE (later, 20.1);
    // Once the new audio is heard the position jumps to it and follows it.
    EXPECT_NEAR (run.at (170, true, 10.07), 10.02, 1e-9);
    EXPECT_NEAR (run.at (200, true, 10.1), 10.05, 1e-9);
}

TEST (PlayheadFollower, NeverGoesBackwardsWhilePlaying)
{
    Listening run;
    run.at (0, true, 5.0);
    const double shown = run.at (100, true, 5.1);
    EXPECT_EQ (run.at (120, true, 5.09), shown); // a wobble of the extrapolation, not a seek
}

TEST (PlayheadFollower, APauseKeepsThePositionLastShown)
{
    Listening run;
    run.at (0, true, 5.0);
    const double shown = run.at (100, true, 5.1);
    EXPECT_EQ (run.at (150, false, 5.12, 5.12), shown);
    EXPECT_EQ (run.at (400, false, 5.12, 5.12), shown);
    // A seek while paused ends the hold: the editor's playhead is shown.
    EXPECT_EQ (run.at (500, false, 7.0, 7.0), 7.0);
}

TEST (PlayheadFollower, AStartHoldsTheStartPositionUntilItIsHeard)
{
    Listening run;
    run.at (-100, false, 3.0, 3.0);
    run.follower.started (3.0, 0);
    EXPECT_EQ (run.at (10, true, 3.01), 3.0);
    EXPECT_EQ (run.at (40, true, 3.04), 3.0);
    EXPECT_NEAR (run.at (70, true, 3.07), 3.02, 1e-9);
}

TEST (PlayheadFollower, AnotherSongViewStartsAfresh)
{
    Listening run;
    run.at (0, true, 50.0);
    run.at (100, true, 50.1);
    int otherView = 0;
    PlayheadFollower::Inputs in;
    in.view = &otherView;
    in.now = 200 * ms;
    in.playing = true;
    in.position = 1.0;
    EXPECT_EQ (run.follower.follow (in), 1.0);
}

} // namespace
} // namespace vm_app
