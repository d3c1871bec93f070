/*
 * Sends audio blocks through a prepared processor and checks what it adds to the buffer and where
 * its position goes. A test publishes a song, rebuilds the clicks if it needs them, sets the
 * player or a fake host transport, and then calls processBlock. The plugin tests feed in a steady
 * level and subtract it afterwards, so what remains is what the processor added. followPlayback is
 * called after the blocks, since it acts on the time they left behind.
 */
#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{

using velmora::test::BarSpec;
using velmora::test::make_song;
using velmora::test::sine_audio;

constexpr double rate = 48000.0;
// At 48 kHz a block lasts about 5.3 ms.
constexpr int block = 256;

/** A host transport that reports what the test sets. */
struct FakePlayHead : juce::AudioPlayHead
{
    // Starts empty, which to the processor is a host that gives no position.
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// A time that is not passed stays unset in the result, so "no time" differs from a time of zero.
juce::AudioPlayHead::PositionInfo playingAt (std::optional<double> seconds, std::optional<std::int64_t> samples)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    if (seconds)
        info.setTimeInSeconds (*seconds);
    if (samples)
        info.setTimeInSamples (*samples);
    return info;
}

class ProcessorBlocks : public ::testing::Test
{
protected:
    void prepare (vm_app::Processor& processor)
    {
        // This stores the rate and block size in the JUCE base class, which prepareToPlay does not
        // do by itself, so it comes first, as in a host.
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** One block over a steady 0.1 on both channels; gives the output less the input. */
    static juce::AudioBuffer<float> addedToSteadyInput (vm_app::Processor& processor)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.1f, block);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // A sample the processor left alone comes back to exactly 0, as 0.1f - 0.1f has no
        // rounding error. That is why tests for silence can compare with 0.0f.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::add (buffer.getWritePointer (channel), -0.1f, block);
        return buffer;
    }

    /** The first sample index where something was added, or -1. */
    static int firstAdded (const juce::AudioBuffer<float>& added)
    {
        // Reads the left channel only. The threshold lies well above the rounding left by adding a
        // click to 0.1 and taking the 0.1 away again.
        for (int i = 0; i < added.getNumSamples(); ++i)
            if (std::abs (added.getSample (0, i)) > 1.0e-6f)
                return i;
        return -1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (ProcessorBlocks, StandaloneRendersAPublishedSongIntoItsOutputsAndClearsTheRest)
{
    const auto processor = velmora::test::make_standalone();
    prepare (*processor);
    processor->publishSong (make_song ({ BarSpec {}, BarSpec {} }, 0.0, sine_audio (2.0)));
    processor->rebuildClicks();
    // With the clicks off, the peak measured below comes from the song alone.
    processor->playback().click_beats = false;
    processor->playback().playing = true;

    // The third channel is one more than the stereo output uses. It is filled with 0.9 before each
    // block, so a zero afterwards means the processor cleared it.
    juce::AudioBuffer<float> buffer (3, block);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (2), 0.9f, block);
        processor->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, block));
        EXPECT_EQ (buffer.getMagnitude (2, 0, block), 0.0f) << "block " << i;
    }
    // The sine's 0.5 at the song volume's default 0.7.
    EXPECT_NEAR (peak, 0.35f, 0.02f);
    // 20 blocks of 256 are 5120 samples, about 0.107 s, which is well inside the 2 s of audio.
    EXPECT_NEAR (processor->playback().rawPosition(), 20.0 * block / rate, 1.0e-9);
}

TEST_F (ProcessorBlocks, PluginPassesTheHostsAudioThroughWithoutATime)
{
    const auto processor = velmora::test::make_plugin();
    prepare (*processor);
    processor->publishSong (make_song ({ BarSpec {}, BarSpec {} }, 0.0));
    processor->playback().click_beats = true;
    processor->rebuildClicks();

    FakePlayHead head;
    struct Case
    {
        const char* name;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    };
    // 0.0 s is where the first beat lies, so this case is silent because the transport is stopped,
    // not for want of a click to play.
    auto stopped = playingAt (0.0, std::nullopt);
    stopped.setIsPlaying (false);
    const Case cases[] = {
        { "no position", juce::nullopt },
        { "no time", playingAt (std::nullopt, std::nullopt) },
        { "samples but no seconds", playingAt (std::nullopt, 0) },
        { "a time that is not a number", playingAt (std::numeric_limits<double>::quiet_NaN(), std::nullopt) },
        { "an infinite time", playingAt (std::numeric_limits<double>::infinity(), std::nullopt) },
        { "stopped", stopped },
    };
    for (const auto& c : cases)
    {
        head.position = c.position;
        processor->setPlayHead (&head);
        const auto added = addedToSteadyInput (*processor);
        EXPECT_EQ (added.getMagnitude (0, block), 0.0f) << c.name;
    }
    // `head` is destroyed before the processor, so it is detached while it still exists.
    processor->setPlayHead (nullptr);
    EXPECT_EQ (addedToSteadyInput (*processor).getMagnitude (0, block), 0.0f) << "no play head";
}

TEST_F (ProcessorBlocks, ATimeThatIsNotFiniteIsNoTime)
{
    const auto processor = velmora::test::make_plugin();
    prepare (*processor);
    FakePlayHead head;
    head.position = playingAt (std::numeric_limits<double>::quiet_NaN(), std::nullopt);
    processor->setPlayHead (&head);
    addedToSteadyInput (*processor);
    EXPECT_FALSE (processor->hostTimeKnown());

    // The same play head is still attached, so changing its position is enough for the next block.
    head.position = playingAt (1.5, std::nullopt);
    addedToSteadyInput (*processor);
    EXPECT_TRUE (processor->hostTimeKnown());
    EXPECT_EQ (processor->hostTime(), 1.5);
    processor->setPlayHead (nullptr);
}

TEST_F (ProcessorBlocks, PluginClicksAtTheHostsSamplePositionOrItsSecondsRounded)
{
    const auto processor = velmora::test::make_plugin();
    prepare (*processor);
    // Beats at 1.0, 1.5 ... s; the click of the beat at 1.0 s falls inside a block that starts
    // just before it.
    processor->publishSong (make_song ({ BarSpec {}, BarSpec {} }, 1.0));
    processor->playback().click_beats = true;
    processor->rebuildClicks();
    FakePlayHead head;
    processor->setPlayHead (&head);

    // Samples win over seconds when both are given.
    head.position = playingAt (7.0, 47990);
    // The two bars end at 5.0 s, so a block placed by the 7.0 s would have no click in it. A click
    // here shows that the sample position was used.
    const auto bySamples = addedToSteadyInput (*processor);
    // 47990 / 48000 has no exact double, so multiplying it back may land just under 47990. Cutting
    // off the fraction could then start the block one sample early.
    head.position = playingAt (47990.0 / rate, std::nullopt);
    const auto bySeconds = addedToSteadyInput (*processor);
    head.position = playingAt (7.0, 47989);
    const auto oneEarlier = addedToSteadyInput (*processor);
    processor->setPlayHead (nullptr);

    const int at = firstAdded (bySamples);
    // The beat at 1.0 s is sample 48000, index 10 of a block that starts at 47990. The click may
    // need a sample or two to rise above the threshold.
    ASSERT_GE (at, 10);
    ASSERT_LE (at, 12);
    EXPECT_EQ (firstAdded (bySeconds), at);
    // A block that starts one sample earlier meets the same beat one index later.
    EXPECT_EQ (firstAdded (oneEarlier), at + 1);
    for (int i = 0; i < block; ++i)
        ASSERT_EQ (bySamples.getSample (0, i), bySeconds.getSample (0, i)) << "sample " << i;
}

TEST_F (ProcessorBlocks, PluginFollowsOnlyAMovingHostTime)
{
    const auto processor = velmora::test::make_plugin();
    prepare (*processor);
    const auto song = make_song ({ BarSpec {}, BarSpec {}, BarSpec {} }, 0.0);
    processor->publishSong (song);
    auto& editor = processor->editorModel();
    EXPECT_FALSE (processor->followPlayback()) << "no map in the editor";
    // Publishing the song did not reach the editor's model, as the call above shows, so its view
    // and map are set here by hand.
    editor.set_song (song->view);
    editor.set_map (song->map);

    FakePlayHead head;
    processor->setPlayHead (&head);
    // The transport says it is playing but gives no time, so there is nothing to follow.
    head.position = playingAt (std::nullopt, std::nullopt);
    addedToSteadyInput (*processor);
    EXPECT_FALSE (processor->followPlayback()) << "no host time";
    EXPECT_EQ (editor.playhead, 0.0);

    head.position = playingAt (2.25, std::nullopt);
    addedToSteadyInput (*processor);
    EXPECT_TRUE (processor->followPlayback());
    EXPECT_DOUBLE_EQ (editor.playhead, 2.25);

    // A stopped transport leaves the playhead where the user put it.
    editor.set_playhead (4.0);
    // The position is still 2.25 s and still marked as playing. It is the time standing still from
    // one block to the next that counts as stopped.
    addedToSteadyInput (*processor);
    EXPECT_FALSE (processor->followPlayback());
    EXPECT_DOUBLE_EQ (editor.playhead, 4.0);
    processor->setPlayHead (nullptr);
}

TEST_F (ProcessorBlocks, StandaloneMovesThePlayerToTheEditorsPlayheadOnce)
{
    const auto processor = velmora::test::make_standalone();
    prepare (*processor);
    const auto song = make_song ({ BarSpec {}, BarSpec {}, BarSpec {} }, 0.0, sine_audio (6.0));
    processor->publishSong (song);
    auto& editor = processor->editorModel();
    editor.set_song (song->view);
    editor.set_map (song->map);

    // The first call finds the player not yet moved and takes it to the editor's playhead.
    editor.set_playhead (1.5);
    processor->followPlayback();
    EXPECT_DOUBLE_EQ (processor->playback().rawPosition(), 1.5);

    // The second move goes the other way: the player stays at 1.5 s and the editor's 3.0 s is set
    // back to it.
    editor.set_playhead (3.0);
    processor->followPlayback();
    EXPECT_DOUBLE_EQ (processor->playback().rawPosition(), 1.5);
    EXPECT_DOUBLE_EQ (editor.playhead, 1.5) << "the editor follows the player from then on";
}

} // namespace
