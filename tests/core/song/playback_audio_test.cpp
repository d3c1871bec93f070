// The playback audio of a file: every sample of every channel, in order, at float precision.

#include "core/export/wav_file_sink.h"
#include "core/song/playback_audio.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

TEST (PlaybackAudio, HoldsEverySampleOfTheFileInOrder)
{
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "song.wav";
    // Three channels and a length that is no whole number of the loader's blocks.
    constexpr std::uint64_t frames = 20011;
    std::vector<float> written;
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < 3; ++c)
            written.push_back (static_cast<float> (static_cast<std::int64_t> ((f * 7919 + static_cast<std::uint64_t> (c) * 104729) % 65536) - 32768)
                               / 32768.0f);
    {
        velmora::WavFileSink sink (path);
        sink.begin ({ 44100, 3, 16 }, frames);
        (void) sink.write (written);
        sink.finish();
        sink.commit();
    }
    const auto audio = velmora::load_playback_audio (path);
    EXPECT_EQ (audio->sampleRate, 44100u);
    EXPECT_EQ (audio->channels, 3u);
    EXPECT_EQ (audio->frames, frames);
    EXPECT_EQ (audio->samples, written);
}

} // namespace
