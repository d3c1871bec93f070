// Requests that an analysis refuses, each with its event code and sentence.

#include "analysis_test_support.h"
#include "test_song.h"

#include "core/audio/audio_file.h"
#include "core/audio/pcm_audio.h"
#include "tests/support/hostile_audio.h"
#include "tests/support/limited_child.h"
#include "tests/support/long_wav.h"

#include <cstdlib>

namespace
{

using namespace analysis_test;

// Puts the bytes straight through the decoder and returns the text of its AudioError, so that the
// table below can expect the decoder's own wording without a copy of it. The name is passed on
// because the decoder puts it in its sentence.
std::string decoder_sentence (const std::string& bytes, const std::string& name)
{
    try
    {
        (void) velmora::read_audio_file (std::span<const unsigned char> (reinterpret_cast<const unsigned char*> (bytes.data()), bytes.size()), name);
    }
    catch (const velmora::AudioError& e)
    {
        return e.what();
    }
    // Reached only when nothing was thrown. This text holds no file name, so the last check of the
    // first test fails if the corrupt bytes ever decode.
    return "the decoder took it";
}

TEST (AnalysisRefusals, GiveTheirCodeAndSentence)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 1.0, 22050, 1, 120.0 });
    // The length 16 is needed because the literal holds zero bytes: without it the string would
    // end after five characters. The text that follows "fmt " stands where a chunk size belongs.
    const std::string corrupt_bytes = std::string ("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + "not a format chunk at all";
    const auto corrupt = temp.path() / "broken.wav";
    write_text (corrupt, corrupt_bytes);
    // The folder exists but is empty, so these rows fail on the model file inside it and not on
    // the folder.
    const auto empty_models = temp.path() / "no models";
    std::filesystem::create_directories (empty_models);
    const auto missing_song = temp.path() / "missing.wav";

    struct Case
    {
        const char* name;
        std::filesystem::path in;
        std::string model;
        std::filesystem::path model_dir;
        std::int32_t views;
        const char* code;
        std::string sentence;
    };
    // Each row leaves the fields it does not test valid, except where it fixes an order: the "dsp"
    // row and the "wins over" row both name a song that does not exist and still expect E_MODEL,
    // so the model is judged before the song is opened.
    const Case cases[] = {
        { "two views", song, "full", test_models(), 2, "E_REQUEST", "\"views\" must be 1 or 3." },
        { "no model yet", missing_song, "dsp", test_models(), 3, "E_MODEL",
          "The analysis without a model (\"dsp\") is not built yet." },
        { "an unknown model word", song, "large", test_models(), 3, "E_REQUEST", "\"model\" must be \"full\", \"small\" or \"dsp\"." },
        { "a missing model file", song, "full", empty_models, 3, "E_MODEL",
          "The model file cannot be read: " + (empty_models / "beat_this-final0.onnx").string() + " was not found." },
        { "a missing model file wins over a missing song", missing_song, "small", empty_models, 3, "E_MODEL",
          "The model file cannot be read: " + (empty_models / "beat_this-small0.onnx").string() + " was not found." },
        { "a missing song", missing_song, "full", test_models(), 3, "E_DECODE", missing_song.string() + " was not found." },
        { "a folder for a song", temp.path(), "full", test_models(), 3, "E_DECODE", temp.path().string() + " is a folder, not a file." },
        { "a corrupt song", corrupt, "full", test_models(), 3, "E_DECODE", decoder_sentence (corrupt_bytes, "broken.wav") },
    };
    for (const auto& c : cases)
    {
        vm_worker::Request request = cache_request (c.in, temp.path() / "cache");
        request.model = c.model;
        request.modelDir = c.model_dir;
        request.views = c.views;
        // A success or another standard exception comes back as a pair too, "no failure" or "not
        // an AnalysisError", so it shows as a wrong code under the row's name and the remaining
        // rows still run.
        const auto [code, sentence] = analysis_failure (request);
        EXPECT_EQ (code, c.code) << c.name;
        EXPECT_EQ (sentence, c.sentence) << c.name;
    }
    // The corrupt row takes its expected sentence from the decoder itself and would accept any
    // wording, so the name is checked separately here.
    EXPECT_NE (decoder_sentence (corrupt_bytes, "broken.wav").find ("broken.wav"), std::string::npos) << "the decoder names the file";
}

// The song is already at 22050 Hz, so the sentence counts its own samples: 0.01 s gives 220.5, cut
// to 220. The 513 needed are 513 / 22050 = 23.3 ms.
TEST (AnalysisRefusals, AudioTooShortForASpectrogram)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "blip.wav";
    write_song (song, { 0.01, 22050, 1, 120.0 });   // 220 samples
    const auto [code, sentence] = analysis_failure (cache_request (song, temp.path() / "cache"));
    EXPECT_EQ (code, "E_DECODE");
    EXPECT_EQ (sentence, "The audio has 220 samples at 22 050 Hz; at least 513 are needed (about 23 ms).");
    EXPECT_FALSE (std::filesystem::exists (temp.path() / "cache" / "index")) << "nothing was published";
}

TEST (AnalysisRefusals, ARateWhoseSoundCannotBeMeasured)
{
    // A file may declare any rate; resampling one hertz to 22 050 would take gigabytes.
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    struct Case { std::uint32_t rate; double seconds; };
    // The first three rates lie below 1 kHz, 999 by one hertz, and 768001 is one above the upper
    // limit. The lengths shrink as the rates grow, so each file has only some 2000 to 7700
    // samples. The last two songs would also be too short at 22050 Hz (0.01 s is 220 samples), so
    // the rate has to be refused first.
    const Case cases[] = { { 1, 3000.0 }, { 8, 250.0 }, { 999, 2.0 }, { 768001, 0.01 }, { 1000000000, 2e-6 } };
    for (const auto& c : cases)
    {
        const auto song = temp.path() / ("at " + std::to_string (c.rate) + ".wav");
        write_song (song, { c.seconds, c.rate, 1, 120.0 });
        const auto [code, sentence] = analysis_failure (cache_request (song, temp.path() / "cache"));
        EXPECT_EQ (code, "E_DECODE") << c.rate;
        EXPECT_EQ (sentence, song.filename().string() + " declares a sample rate of " + std::to_string (c.rate)
                                 + " Hz, outside the 1 kHz to 768 kHz whose sound can be measured.");
    }
    EXPECT_FALSE (std::filesystem::exists (temp.path() / "cache" / "index")) << "nothing was published";
}

TEST (AnalysisRefusals, ASongTooLargeForMemoryBeforeItIsDecoded)
{
    // Each far too long for memory, most with a header silent about it: 380 KB of FLAC silence
    // (a minute at 768 kHz in 8 channels, 3 GB of decoded doubles), the same with its total
    // zeroed ("length unknown"), two hours of MP3 without an Info frame, and 16 GB of WAV whose
    // sizes are placeholders (sparse files, 4 KB on disk), none hashed whole before the refusal.
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "silence.flac";
    // 737280000 bytes are 60 s of 768000 frames, each 8 channels of 2 bytes. The shell returns the
    // status of the last command in the pipe, so a missing flac gives a non-zero result and the
    // test is skipped.
    const std::string make = "head -c 737280000 /dev/zero | flac -s -f --lax --force-raw-format --endian=little --sign=signed "
                             "--channels=8 --bps=16 --sample-rate=768000 -o '" + song.string() + "' - 2>/dev/null";
    if (std::system (make.c_str()) != 0)
        GTEST_SKIP() << "The FLAC is made with flac (scripts/setup installs it).";
    const auto piece = temp.path() / "piece.mp3";
    // In stereo a second takes 48000 * 4 bytes, so the piece lasts 10 s, and 720 copies of it make
    // the two hours. The -t leaves out the Info frame, which would otherwise tell the length of
    // one piece at the head of the joined file.
    const std::string make_mp3 = "head -c 1920000 /dev/zero | lame --quiet -t -r -s 48 --bitwidth 16 --signed --little-endian -m s "
                                 "-b 64 --resample 48 - '" + piece.string() + "' 2>/dev/null";
    if (std::system (make_mp3.c_str()) != 0)
        GTEST_SKIP() << "The MP3 is made with lame (scripts/setup installs it).";

    const auto unknown = temp.path() / "unknown.flac";
    std::filesystem::copy_file (song, unknown);
    velmora::test::forget_flac_length (unknown);
    const auto no_info = temp.path() / "no info.mp3";
    velmora::test::repeat_file (piece, no_info, 720);
    std::vector<std::filesystem::path> songs = { song, unknown, no_info };
    // Neither size may be taken for the amount of audio. At the 176400 bytes a second that fit the
    // expected 27:03:11 (2^34 bytes in 97391 s), 0xFFFFFFFF bytes would last only 6:45:47, which
    // is under the 12-hour limit.
    for (const std::uint32_t size : { 0u, 0xFFFFFFFFu })
    {
        const auto wav = temp.path() / ("sizes " + std::to_string (size) + ".wav");
        velmora::test::write_placeholder_wav (wav, size, std::uint64_t { 16 } << 30);
        songs.push_back (wav);
    }

    for (const auto& path : songs)
    {
        // Code and sentence are joined because the outcome carries a single text. The 1 GiB given
        // here is well below the 3 GB that the decoded FLAC would take.
        const auto outcome = velmora::test::run_limited (std::uint64_t { 1 } << 30, [&] {
            const auto [code, sentence] = analysis_failure (cache_request (path, temp.path() / "cache"));
            return code + " " + sentence;
        });
        const auto name = path.filename().string();
        ASSERT_TRUE (outcome.ended) << name;
        // The WAVs' 16 GB are 27 hours: longer than a map admits, which is said first.
        const std::string reason = path.extension() == ".wav"
                                       ? " lasts 27:03:11, longer than the 12 hours Velmora can map. Split it into parts of at most 12 hours and open each."
                                       : " is too large to decode in the memory available.";
        EXPECT_EQ (outcome.text, "E_DECODE " + name + reason) << name;
        // The right sentence alone would not show when the refusal came, so growth and bytes read
        // are bounded as well. A decode that was begun and then abandoned, or a hash over a 16 GiB
        // WAV, would go past these bounds.
        EXPECT_LT (outcome.grown_bytes, 64.0 * 1024 * 1024) << name << ": the memory grew before the refusal";
        EXPECT_LT (outcome.read_bytes, 128.0 * 1024 * 1024) << name << ": the file was read whole before the refusal";
    }
}

TEST (AnalysisRefusals, ASongLongerThanAMapAdmitsBeforeItIsDecoded)
{
    // An honest 24-hour WAV of 8 kHz mono: 1.38 GB of samples that would fit in memory, a few
    // kilobytes on disk. Refused from its header, whether the request brings its hash or not.
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto day = temp.path() / "day.wav";
    velmora::test::write_long_wav (day, 24 * 3600);
    // The hash is 64 hex digits, the length of a SHA-256, but not the hash of this file. The same
    // refusal is expected with it and without it.
    for (const bool with_hash : { false, true })
    {
        auto request = cache_request (day, temp.path() / "cache");
        if (with_hash)
            request.fileSha = std::string (64, 'a');
        // The day has 691200000 samples, 5.5 GB even as doubles, which is less than the 8 GiB
        // given here. The refusal therefore has to come from the length and not from a lack of
        // memory.
        const auto outcome = velmora::test::run_limited (std::uint64_t { 8 } << 30, [&] {
            const auto [code, sentence] = analysis_failure (request);
            return code + " " + sentence;
        });
        ASSERT_TRUE (outcome.ended) << with_hash;
        EXPECT_EQ (outcome.text, "E_DECODE day.wav lasts 24:00:00, longer than the 12 hours Velmora can map. "
                                 "Split it into parts of at most 12 hours and open each.") << with_hash;
        EXPECT_LT (outcome.grown_bytes, 100.0 * 1024 * 1024) << with_hash << ": the memory grew before the refusal";
        EXPECT_LT (outcome.read_bytes, 100.0 * 1024 * 1024) << with_hash << ": the song was read before the refusal";
    }
}

} // namespace
