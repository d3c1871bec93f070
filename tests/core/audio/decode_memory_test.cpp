// A song whose header already says it cannot fit in memory is refused before a sample is
// decoded: a FLAC of silence packs a minute of 768 kHz, 8 channels into 380 KB.

#include "core/audio/audio_file.h"
#include "core/song/playback_audio.h"
#include "tests/support/limited_child.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using velmora_test::quoted;

TEST (DecodeMemory, ASongTooLargeIsRefusedBeforeItsMemoryGrows)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "flac" }, missing))
        GTEST_SKIP() << "The FLAC is made with flac (scripts/setup installs it); missing: " << missing;
    const velmora_test::ScratchFolder scratch;
    // 60 s of silence: 369 million samples, 1.5 GB as floats and 3 GB as doubles.
    const auto bomb = scratch / "silence.flac";
    ASSERT_TRUE (velmora_test::run ("head -c 737280000 /dev/zero | flac -s -f --lax --force-raw-format --endian=little --sign=signed "
                                    "--channels=8 --bps=16 --sample-rate=768000 -o "
                                    + quoted (bomb) + " -"));

    const std::string refusal = "silence.flac is too large to decode in the memory available.";
    constexpr std::uint64_t room = std::uint64_t { 1 } << 30;
    struct Case
    {
        const char* name;
        std::function<void()> decode;
    };
    const Case cases[] = {
        { "for playback", [&] { (void) velmora::load_playback_audio (bomb); } },
        { "for analysis", [&] { (void) velmora::read_audio_file (bomb, "silence.flac"); } },
    };
    for (const auto& c : cases)
    {
        const auto outcome = velmora::test::run_limited (room, [&] {
            try
            {
                c.decode();
            }
            catch (const velmora::AudioError& e)
            {
                return std::string (e.what());
            }
            return std::string ("decoded");
        });
        ASSERT_TRUE (outcome.ended) << c.name;
        EXPECT_EQ (outcome.text, refusal) << c.name;
        EXPECT_LT (outcome.grown_bytes, 64.0 * 1024 * 1024) << c.name << ": the memory grew before the refusal";
    }
}

} // namespace
