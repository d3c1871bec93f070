#include "core/clicks/handover.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora
{
namespace
{

// A schedule whose life can be watched: its audio lives exactly as long as it does.
struct Watched
{
    std::unique_ptr<ClickSchedule> schedule;
    std::weak_ptr<const PlaybackAudio> life;
    const ClickSchedule* address = nullptr;
};

Watched make_watched()
{
    Watched w;
    w.schedule = std::make_unique<ClickSchedule>();
    auto audio = std::make_shared<const PlaybackAudio>();
    w.life = audio;
    w.schedule->audio = std::move (audio);
    w.address = w.schedule.get();
    return w;
}

TEST (Handover, TakesNothingBeforeTheFirstPublish)
{
    Handover handover;
    EXPECT_EQ (handover.take(), nullptr);
    EXPECT_EQ (handover.collect(), 0);
}

TEST (Handover, ASecondPublishBeforeATakeFreesTheFirstUnseen)
{
    Handover handover;
    auto first = make_watched();
    auto second = make_watched();
    handover.publish (std::move (first.schedule));
    handover.publish (std::move (second.schedule));
    EXPECT_TRUE (first.life.expired()) << "freed by the publish, on the message thread";
    EXPECT_EQ (handover.take(), second.address);
    EXPECT_EQ (handover.collect(), 0) << "the audio thread never held the first";
}

TEST (Handover, TheReplacedScheduleLivesUntilCollect)
{
    Handover handover;
    auto first = make_watched();
    auto second = make_watched();
    handover.publish (std::move (first.schedule));
    EXPECT_EQ (handover.take(), first.address);
    handover.publish (std::move (second.schedule));
    EXPECT_EQ (handover.take(), second.address);
    EXPECT_EQ (handover.take(), second.address);
    EXPECT_FALSE (first.life.expired());
    EXPECT_EQ (handover.collect(), 1);
    EXPECT_TRUE (first.life.expired());
}

TEST (Handover, AFullRingKeepsTheCurrentScheduleUntilCollect)
{
    Handover handover;
    std::vector<Watched> played;
    for (int i = 0; i < 65; ++i)
    {
        played.push_back (make_watched());
        handover.publish (std::move (played.back().schedule));
        ASSERT_EQ (handover.take(), played.back().address) << "schedule " << i;
    }
    // 64 retired schedules fill the ring.
    auto newest = make_watched();
    handover.publish (std::move (newest.schedule));
    EXPECT_EQ (handover.take(), played.back().address) << "the new one waits";
    EXPECT_EQ (handover.take(), played.back().address);

    EXPECT_EQ (handover.collect(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (played[static_cast<std::size_t> (i)].life.expired()) << "schedule " << i;
    EXPECT_EQ (handover.take(), newest.address) << "installed at the first block after the collect";
    EXPECT_EQ (handover.collect(), 1);
    EXPECT_TRUE (played.back().life.expired());
}

TEST (Handover, DestroyingItFreesEverySchedule)
{
    auto retired = make_watched();
    auto current = make_watched();
    auto pending = make_watched();
    {
        Handover handover;
        handover.publish (std::move (retired.schedule));
        (void) handover.take();
        handover.publish (std::move (current.schedule));
        (void) handover.take();
        handover.publish (std::move (pending.schedule));
    }
    EXPECT_TRUE (retired.life.expired());
    EXPECT_TRUE (current.life.expired());
    EXPECT_TRUE (pending.life.expired());
}

} // namespace
} // namespace velmora
