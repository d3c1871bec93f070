/*
 * Checks the click schedule a processor builds from its published song. Each test publishes a
 * song, calls rebuildClicks() and then takes the result from the playback handover, so the test's
 * own thread stands in for the audio thread. That order matters, since the tests read only what
 * the last rebuild handed over. The cases cover accents, markers, length, a null song, the plugin
 * build and the freeing of a retired schedule.
 */
#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::BarSpec;
using velmora::test::make_song;
using velmora::test::sine_audio;

class ProcessorClicks : public ::testing::Test
{
protected:
    /** The newest schedule, as the audio thread would take it (no block runs meanwhile). */
    static const velmora::ClickSchedule& newest (vm_app::Processor& processor)
    {
        const auto* schedule = processor.playback().handover.take();
        EXPECT_NE (schedule, nullptr);
        return *schedule;
    }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (ProcessorClicks, AccentsTheFirstBeatOfEveryBarButAPickup)
{
    const auto processor = velmora::test::make_standalone();
    // Every beat lasts 0.5 s: the pickup's one beat falls at 0.5, the four-beat bar starts at 1.0
    // and the three-beat bar at 3.0.
    processor->publishSong (make_song ({ BarSpec { 1, 4, 4, "pickup" }, BarSpec {}, BarSpec { 3, 3, 4 } }, 0.5));
    processor->rebuildClicks();

    const auto& schedule = newest (*processor);
    const std::vector<double> times { 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0 };
    // One flag per beat time: the pickup at index 0 stays 0, and the ones at indexes 1 and 5 are
    // the bar starts at 1.0 and 3.0.
    const std::vector<std::uint8_t> accents { 0, 1, 0, 0, 0, 1, 0, 0 };
    EXPECT_EQ (schedule.beat_times, times);
    EXPECT_EQ (schedule.accent_flags, accents);
}

TEST_F (ProcessorClicks, CarriesMarkersOnlyWhileTheMarkerClickIsOnSortedByTime)
{
    const auto processor = velmora::test::make_standalone();
    // The marker times are out of order on purpose, so that the expected list proves the sorting.
    processor->publishSong (make_song ({ BarSpec {}, BarSpec {} }, 0.0, nullptr, { 3.0, 1.25, 2.0 }));

    processor->rebuildClicks();
    EXPECT_TRUE (newest (*processor).marker_times.empty());

    processor->playback().click_markers = true;
    processor->rebuildClicks();
    EXPECT_EQ (newest (*processor).marker_times, (std::vector<double> { 1.25, 2.0, 3.0 }));
    EXPECT_TRUE (newest (*processor).hit_times.empty()) << "the hit click is off";
}

TEST_F (ProcessorClicks, LastsAsLongAsTheLongerOfAudioAndMap)
{
    struct Case
    {
        const char* name;
        double audioSeconds; // below 0: no audio
        double length;
    };
    // The map's two bars end at 4.0 s.
    const Case cases[] = {
        { "no audio", -1.0, 4.0 },
        { "audio shorter than the map", 1.0, 4.0 },
        { "audio longer than the map", 6.0, 6.0 },
    };
    for (const auto& c : cases)
    {
        const auto processor = velmora::test::make_standalone();
        // A negative length becomes a null audio pointer. The expected length is the larger of 4.0
        // and the audio: 1.0 gives 4.0, 6.0 gives 6.0.
        processor->publishSong (make_song ({ BarSpec {}, BarSpec {} }, 0.0, c.audioSeconds < 0.0 ? nullptr : sine_audio (c.audioSeconds)));
        processor->rebuildClicks();
        const auto& schedule = newest (*processor);
        EXPECT_DOUBLE_EQ (schedule.length, c.length) << c.name;
        EXPECT_EQ (schedule.audio != nullptr, c.audioSeconds >= 0.0) << c.name;
    }
}

TEST_F (ProcessorClicks, WithoutASongTheScheduleIsEmpty)
{
    const auto processor = velmora::test::make_standalone();
    // The returned number counts publications, and publishing null counts as one too.
    EXPECT_EQ (processor->publishSong (make_song ({ BarSpec {} }, 0.0)), 1u);
    EXPECT_EQ (processor->publishSong (nullptr), 2u);
    processor->rebuildClicks();
    const auto& schedule = newest (*processor);
    EXPECT_TRUE (schedule.beat_times.empty());
    EXPECT_EQ (schedule.audio, nullptr);
    EXPECT_EQ (schedule.length, 0.0);
}

TEST_F (ProcessorClicks, ThePluginGivesThePlayerNoSchedule)
{
    const auto processor = velmora::test::make_plugin();
    processor->publishSong (make_song ({ BarSpec {} }, 0.0));
    processor->rebuildClicks();
    EXPECT_EQ (processor->playback().handover.take(), nullptr);
}

TEST_F (ProcessorClicks, TheTimerFreesWhatTheAudioThreadLetGo)
{
    const auto processor = velmora::test::make_standalone();
    // A weak pointer watches the audio without keeping it alive, so expired() tells when the last
    // owner is gone.
    std::weak_ptr<const velmora::PlaybackAudio> audio;
    {
        // The song lives in this scope and is moved away, which leaves the test no strong
        // reference of its own.
        auto song = make_song ({ BarSpec {} }, 0.0, sine_audio (1.0));
        audio = song->audio;
        processor->publishSong (std::move (song));
    }
    processor->rebuildClicks();
    (void) processor->playback().handover.take();
    // The second rebuild and take replace the schedule that holds the audio. From then on it is
    // retired, and only the timer may free it.
    processor->publishSong (nullptr);
    processor->rebuildClicks();
    (void) processor->playback().handover.take();

    EXPECT_FALSE (audio.expired()) << "retired, not yet freed";
    // Called directly, so the test need not wait for the real timer.
    processor->timerCallback();
    EXPECT_TRUE (audio.expired());
}

} // namespace
