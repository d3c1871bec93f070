// A song that cannot fit in memory is refused before its memory grows: whether its header says
// how long it is (a FLAC of silence packs a minute of 768 kHz, 8 channels into 380 KB) or is
// silent about it (a FLAC of unknown length, an MP3 without an Info frame, a WAV whose sizes are
// a streaming writer's placeholder), its true length is learnt from the file before a sample
// is decoded.

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/decode_memory.h"
#include "core/audio/flac_length.h"
#include "core/song/playback_audio.h"
#include "tests/support/hostile_audio.h"
#include "tests/support/limited_child.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

using velmora::test::forget_flac_length;
using velmora::test::write_placeholder_wav;
using velmora_test::quoted;

constexpr std::uint64_t room = std::uint64_t { 1 } << 30;

std::string decode_text (const std::function<void()>& decode)
{
    try
    {
        decode();
    }
    catch (const velmora::AudioError& e)
    {
        return e.what();
    }
    return "decoded";
}

TEST (DecodeMemory, ASongTooLargeIsRefusedBeforeItsMemoryGrows)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "flac", "lame" }, missing))
        GTEST_SKIP() << "The songs are made with flac and lame (scripts/setup installs them); missing: " << missing;
    const velmora_test::ScratchFolder scratch;
    // 60 s of silence: 369 million samples, 1.5 GB as floats and 3 GB as doubles.
    const auto declared = scratch / "silence.flac";
    ASSERT_TRUE (velmora_test::run ("head -c 737280000 /dev/zero | flac -s -f --lax --force-raw-format --endian=little --sign=signed "
                                    "--channels=8 --bps=16 --sample-rate=768000 -o "
                                    + quoted (declared) + " -"));
    const auto unknown = scratch / "unknown.flac";
    std::filesystem::copy_file (declared, unknown);
    forget_flac_length (unknown);
    // Two hours of stereo silence at 48 kHz without an Info frame (lame -t): 691 million samples,
    // 2.8 GB as floats, from ten seconds repeated (MPEG frames stand alone).
    const auto piece = scratch / "piece.mp3";
    const auto no_info = scratch / "no info.mp3";
    ASSERT_TRUE (velmora_test::run ("head -c 1920000 /dev/zero | lame --quiet -t -r -s 48 --bitwidth 16 --signed --little-endian -m s -b 64 --resample 48 - "
                                    + quoted (piece)));
    velmora::test::repeat_file (piece, no_info, 720);
    // 40 GB of 16-bit stereo behind sizes that say nothing, 4 KB on disk.
    const auto unknown_size = scratch / "unknown size.wav";
    write_placeholder_wav (unknown_size, 0xFFFFFFFF, std::uint64_t { 40 } << 30);
    const auto zero_size = scratch / "zero size.wav";
    write_placeholder_wav (zero_size, 0, std::uint64_t { 40 } << 30);

    struct Case
    {
        std::filesystem::path song;
        bool for_playback;
    };
    std::vector<Case> cases;
    for (const auto& song : { declared, unknown, no_info, unknown_size, zero_size })
        for (const bool for_playback : { true, false })
            cases.push_back ({ song, for_playback });
    for (const auto& c : cases)
    {
        const std::string name = c.song.filename().string();
        const std::string row = name + (c.for_playback ? " for playback" : " for analysis");
        const auto outcome = velmora::test::run_limited (room, [&] {
            return decode_text ([&] {
                if (c.for_playback)
                {
                    (void) velmora::load_playback_audio (c.song);
                }
                else
                {
                    // The helper's own sink: floats while the samples are exact floats.
                    std::vector<float> floats;
                    std::vector<double> doubles;
                    velmora::ExactSink sink (floats, doubles, 2);
                    velmora::FileBytes bytes (c.song, false);
                    (void) velmora::read_audio_file (bytes, name, sink);
                }
            });
        });
        ASSERT_TRUE (outcome.ended) << row;
        // For playback the WAVs' 40 GB are 67 hours: longer than a map admits, which is said first.
        const bool too_long = c.for_playback && c.song.extension() == ".wav";
        EXPECT_EQ (outcome.text, name + (too_long ? " lasts 67:37:58, longer than the 12 hours Velmora can map. Split it into parts of at most 12 hours and open each."
                                                  : " is too large to decode in the memory available.")) << row;
        EXPECT_LT (outcome.grown_bytes, 64.0 * 1024 * 1024) << row << ": the memory grew before the refusal";
    }
}

TEST (DecodeMemory, AFlacOfUnknownLengthIsMeasuredByItsLastFrame)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "flac", "sox" }, missing))
        GTEST_SKIP() << "The FLACs are made with sox and flac (scripts/setup installs them); missing: " << missing;
    const velmora_test::ScratchFolder scratch;
    struct Case
    {
        const char* name;
        const char* sound;   ///< sox's synth words
        std::uint64_t frames;
        int channels;
        const char* flac_options;
    };
    const Case cases[] = {
        { "noise, a short last block", "whitenoise", 44100, 2, "" },
        { "noise, whole blocks", "whitenoise", 4096 * 30, 1, "" },
        { "a tone in small blocks", "sine 440", 100000, 2, "--blocksize=1152" },
        { "silence, 8 channels", "sine 0", 768000, 8, "" },
        { "one block", "whitenoise", 1000, 1, "" },
    };
    for (const auto& c : cases)
    {
        const auto path = scratch / "song.flac";
        const auto wav = scratch / "song.wav";
        ASSERT_TRUE (velmora_test::run ("sox -n -r 48000 -c " + std::to_string (c.channels) + " -b 16 " + quoted (wav) + " synth "
                                        + std::to_string (c.frames) + "s " + c.sound + " && flac -s -f " + c.flac_options + " -o "
                                        + quoted (path) + " " + quoted (wav))) << c.name;
        forget_flac_length (path);
        velmora::FileBytes bytes (path, false);
        EXPECT_EQ (velmora::flac_frames_from_last_frame (bytes, 0), std::optional<std::uint64_t> (c.frames)) << c.name;
        // The decode of it reads as many.
        EXPECT_EQ (velmora::read_audio_file (path, "song.flac").frames, c.frames) << c.name;
    }
}

TEST (DecodeMemory, AWavWhoseSizesSayNothingIsReadToItsEnd)
{
    // Streaming writers leave 0 or 0xFFFFFFFF where the sizes go; the audio after the header is
    // what the file holds.
    const velmora_test::ScratchFolder scratch;
    const std::uint64_t frames = 441000;
    for (const std::uint32_t size : { 0u, 0xFFFFFFFFu })
    {
        const auto path = scratch / ("sizes " + std::to_string (size) + ".wav");
        write_placeholder_wav (path, size, 44 + frames * 4);
        const auto audio = velmora::read_audio_file (path, "song.wav");
        EXPECT_EQ (audio.frames, frames) << size;
        EXPECT_EQ (audio.channels, 2u) << size;
    }
}

TEST (DecodeMemory, AFileTooLargeIsRefusedFromItsHeaderAlone)
{
    // What the helper and the program ask before they hash a file whole.
    const velmora_test::ScratchFolder scratch;
    const auto huge = scratch / "huge.wav";
    write_placeholder_wav (huge, 0, std::uint64_t { 1 } << 40);
    const auto small = scratch / "small.wav";
    write_placeholder_wav (small, 0, 44 + 4000);
    const auto not_audio = scratch / "notes.wav";
    std::ofstream (not_audio) << "not audio at all";

    velmora::FileBytes huge_bytes (huge, false);
    EXPECT_THROW (velmora::check_audio_fits (huge_bytes, "huge.wav", 2), velmora::AudioError);
    velmora::FileBytes small_bytes (small, false);
    EXPECT_NO_THROW (velmora::check_audio_fits (small_bytes, "small.wav", 2));
    velmora::FileBytes other_bytes (not_audio, false);
    EXPECT_NO_THROW (velmora::check_audio_fits (other_bytes, "notes.wav", 2)) << "the decode names every other fault";
}

TEST (DecodeMemory, DecodesAtOnceShareTheMachineButNotAProcesssOwnLimit)
{
    // The program and its helper each have their own address-space limit: two decodes of one
    // song may each take all of their own, and share only what the machine has left.
    const auto machine = velmora::memory_room_to_decode().shared;
    constexpr std::uint64_t own = std::uint64_t { 512 } << 20;
    if (machine / 2 < 4 * own)
        GTEST_SKIP() << "The machine has too little memory free to tell the limits apart.";
    const auto outcome = velmora::test::run_limited (own, []
    {
        velmora::DecodeAllowance alone (1);
        velmora::DecodeAllowance shared (2);
        alone.measure();
        shared.measure();
        return std::to_string (alone.room()) + " " + std::to_string (shared.room());
    });
    ASSERT_TRUE (outcome.ended) << outcome.text;
    const auto space = outcome.text.find (' ');
    ASSERT_NE (space, std::string::npos) << outcome.text;
    const auto alone = std::stoull (outcome.text.substr (0, space));
    const auto shared = std::stoull (outcome.text.substr (space + 1));
    EXPECT_LE (alone, own);
    EXPECT_GT (alone, own / 2) << "the child's own limit is what binds";
    // Measured one after the other, the two rooms differ only by what the first measure took.
    EXPECT_GT (shared, alone - (std::uint64_t { 8 } << 20)) << "a process's own limit is not halved";
}

} // namespace
