// The "pcm" and "vocals" test commands through the program: what they write and their events.

#include "worker_process.h"

#include "tests/support/temp_folder.h"
#include "tests/worker/analysis/test_song.h"

#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/npy/npy_array.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace
{

using namespace commands_test;

using velmora::test::TempFolder;

// The keys come in the order the program wrote them, since ordered_json keeps insertion order
// where plain json sorts by key. Comparing the result with a list therefore checks the names,
// their order and that no further member is there.
std::vector<std::string> keys_of (const nlohmann::ordered_json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back (key);
    return keys;
}

// Builds the exact bytes of one error event: ev, code and msg in that order, no spaces, then a
// line feed. The tests compare it with the whole of standard output, so another event before or
// after it fails them too.
std::string error_line (const std::string& code, const std::string& message)
{
    return nlohmann::ordered_json ({ { "ev", "error" }, { "code", code }, { "msg", message } }).dump() + "\n";
}

// Sends the same request twice: the first run must write the array, the second must find it there
// and leave it alone.
TEST (PcmCommand, WritesTheMonoSignalAt22050AndRefusesToReplaceAFile)
{
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    analysis_test::write_song (song, { 2.0, 44100, 2, 120.0 });
    const auto out = temp.path() / "pcm.npy";
    const std::string request = nlohmann::json ({ { "in", song.string() }, { "out", out.string() } }).dump() + "\n";

    const Outcome outcome = run_worker ({ "pcm" }, request);
    ASSERT_EQ (outcome.exit_code, 0) << outcome.out;
    EXPECT_EQ (outcome.err, "");
    // parse takes a single JSON value and throws if more than white space follows, so this also
    // proves that one event was written.
    const auto done = nlohmann::ordered_json::parse (outcome.out);
    EXPECT_EQ (keys_of (done), (std::vector<std::string> { "ev", "sampleRate", "channels", "frames", "pcmSha", "pcmSamples",
                                                           "resampler", "seconds" }));
    EXPECT_EQ (keys_of (done["seconds"]), (std::vector<std::string> { "decode", "resample" }));
    EXPECT_EQ (done["sampleRate"], 44100);
    EXPECT_EQ (done["channels"], 2);
    // 2.0 s at 44100 Hz makes 88200 frames; a frame counts once for both channels.
    EXPECT_EQ (done["frames"], 88200);
    // The expected hash is worked out here from the same song file, so no fixed digest has to be
    // kept in step with write_song.
    EXPECT_EQ (done["pcmSha"], velmora::pcm_sha256 (velmora::read_audio_file (velmora::read_file (song), "song.wav")));

    const velmora::NpyArray array = velmora::read_npy (out);
    EXPECT_EQ (array.descr, "<f4");
    ASSERT_EQ (array.shape.size(), 1u);
    EXPECT_EQ (array.shape[0], done["pcmSamples"].get<std::uint64_t>());
    // Two samples either way leave room for rounding around 2 x 22050 = 44100.
    EXPECT_NEAR (static_cast<double> (array.shape[0]), 44100.0, 2.0) << "two seconds at 22050 Hz";

    // Taken before the second run, so that a refusal which had already truncated or rewritten the
    // file would show.
    const auto before = velmora::read_file (out);
    const Outcome again = run_worker ({ "pcm" }, request);
    EXPECT_EQ (again.exit_code, 1);
    EXPECT_EQ (again.out, error_line ("E_IO", out.string() + " is already there."));
    EXPECT_EQ (velmora::read_file (out), before) << "the file is unchanged";
}

// The exit code tells the failures apart: 2 where the request itself is at fault, 1 where it is
// well formed but its song cannot be used.
TEST (PcmCommand, RefusesWhatItCannotRead)
{
    const TempFolder temp;
    const auto missing = temp.path() / "missing.wav";
    // A file may declare any rate; resampling one hertz to 22 050 would take gigabytes.
    const auto slow = temp.path() / "one hertz.wav";
    // 3000 s at 1 Hz is a mere 3000 frames to write here, yet 66,150,000 samples once resampled to
    // 22 050 Hz.
    analysis_test::write_song (slow, { 3000.0, 1, 1, 120.0 });
    // The inputs are raw text, not dumped JSON, so a path put into them must hold no quote or
    // backslash.
    struct Case { const char* name; std::string input; int exit_code; std::string out; };
    const Case cases[] = {
        { "no request", "", 2, error_line ("E_REQUEST", "No request arrived on standard input.") },
        { "a relative path", "{\"in\":\"song.wav\",\"out\":\"/tmp/x.npy\"}\n", 2, error_line ("E_REQUEST", "\"in\" must be an absolute path.") },
        { "no out", "{\"in\":\"/tmp/song.wav\"}\n", 2, error_line ("E_REQUEST", "\"out\" must be a text that is not empty.") },
        { "a missing file", "{\"in\":\"" + missing.string() + "\",\"out\":\"/tmp/x.npy\"}\n", 1,
          error_line ("E_DECODE", missing.string() + " was not found.") },
        { "a folder", "{\"in\":\"" + temp.path().string() + "\",\"out\":\"/tmp/x.npy\"}\n", 1,
          error_line ("E_DECODE", temp.path().string() + " is a folder, not a file.") },
        { "a rate whose sound cannot be measured", "{\"in\":\"" + slow.string() + "\",\"out\":\"" + (temp.path() / "x.npy").string() + "\"}\n", 1,
          error_line ("E_DECODE", slow.string() + " declares a sample rate of 1 Hz, outside the 1 kHz to 768 kHz whose sound can be measured.") },
    };
    for (const auto& c : cases)
    {
        // Standard input is closed right after the input for the sake of the empty case.
        // run_worker otherwise holds it open until the output ends, and a program still waiting
        // for its request line would then never finish.
        const Outcome outcome = run_worker ({ "pcm" }, c.input, worker_program(), true);
        EXPECT_EQ (outcome.exit_code, c.exit_code) << c.name;
        EXPECT_EQ (outcome.out, c.out) << c.name;
    }
}

// Follows one song through the command: the sample count in the event fixes the frame count, and
// the two together fix the sizes of the three files written.
TEST (VocalsCommand, WritesTheModelsInputAndOutput)
{
    if (! VELMORA_HAVE_ONNX_RUNTIME)
        GTEST_SKIP() << "ONNX Runtime was not installed by scripts/setup.";
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    analysis_test::write_song (song, { 1.5, 22050, 1, 120.0 });
    // Neither of these two folders exists yet, so the command has to create both.
    const auto out = temp.path() / "out" / "vocals";
    const std::filesystem::path models = VELMORA_WORKER_TEST_MODELS;
    // Zero threads leaves the choice to the program; the checks on the event accept 1 to 4.
    const std::string request = nlohmann::json ({ { "in", song.string() }, { "out", out.string() }, { "modelDir", models.string() },
                                                  { "threads", 0 }, { "onePass", true } }).dump() + "\n";

    const Outcome outcome = run_worker ({ "vocals" }, request);
    ASSERT_EQ (outcome.exit_code, 0) << outcome.out;
    const auto done = nlohmann::ordered_json::parse (outcome.out);
    EXPECT_EQ (keys_of (done), (std::vector<std::string> { "ev", "frames", "samples", "model", "modelSha256", "onePass", "threads",
                                                           "resampler", "seconds" }));
    EXPECT_EQ (keys_of (done["seconds"]), (std::vector<std::string> { "decode", "resample", "fbank", "model" }));
    const auto model = models / "fireredvad_aed_fbank.onnx";
    EXPECT_EQ (done["model"], model.string());
    EXPECT_EQ (done["modelSha256"], velmora::sha256_hex (velmora::read_file (model)));
    EXPECT_EQ (done["onePass"], true);
    EXPECT_GE (done["threads"].get<int>(), 1);
    EXPECT_LE (done["threads"].get<int>(), 4);

    const std::uint64_t samples = done["samples"];
    const std::uint64_t frames = done["frames"];
    EXPECT_NEAR (static_cast<double> (samples), 24000.0, 2.0) << "1.5 s at 16000 Hz";
    // Counts whole windows of 400 samples, one starting every 160: 24000 samples give 23600 / 160
    // = 147 rounded down, plus the first, so 148. The subtraction is unsigned and would wrap below
    // 400 samples.
    EXPECT_EQ (frames, (samples - 400) / 160 + 1);
    // One row for each frame in both arrays, so row i of the probabilities belongs to row i of the
    // features.
    EXPECT_EQ (velmora::read_npy (out / "fbank.npy").shape, (std::vector<std::uint64_t> { frames, 80 }));
    EXPECT_EQ (velmora::read_npy (out / "probs.npy").shape, (std::vector<std::uint64_t> { frames, 3 }));

    const velmora::PcmAudio wav = velmora::read_audio_file (velmora::read_file (out / "audio16k.wav"), "audio16k.wav");
    EXPECT_EQ (wav.sampleRate, 16000u);
    EXPECT_EQ (wav.channels, 1u);
    EXPECT_EQ (wav.frames, samples);

    // All three files are there by now, and the error names the audio file.
    const Outcome again = run_worker ({ "vocals" }, request);
    EXPECT_EQ (again.exit_code, 1);
    EXPECT_EQ (again.out, error_line ("E_IO", (out / "audio16k.wav").string() + " is already there."));
}

// The paths in these requests are placeholders: the expected error concerns the added member,
// whatever lies at /tmp/a.wav.
TEST (VocalsCommand, ChecksItsOwnMembers)
{
    struct Case { const char* name; std::string members; std::string message; };
    // 1025 is the first count above the range. 1.0 is refused although its value is whole, because
    // JSON written with a fraction parses as a floating-point number.
    const Case cases[] = {
        { "threads too many", "\"threads\":1025", "\"threads\" must be a whole number from 0 to 1024." },
        { "threads with a fraction", "\"threads\":1.0", "\"threads\" must be a whole number from 0 to 1024." },
        { "threads below 0", "\"threads\":-1", "\"threads\" must be a whole number from 0 to 1024." },
        { "onePass as a number", "\"onePass\":1", "\"onePass\" must be true or false." },
        { "a relative models folder", "\"modelDir\":\"models\"", "\"modelDir\" must be an absolute path." },
    };
    for (const auto& c : cases)
    {
        // Standard input stays open here, so the program must answer on the line feed without
        // waiting for the end of its input.
        const Outcome outcome = run_worker ({ "vocals" }, "{\"in\":\"/tmp/a.wav\",\"out\":\"/tmp/b\"," + c.members + "}\n");
        EXPECT_EQ (outcome.exit_code, 2) << c.name;
        EXPECT_EQ (outcome.out, error_line ("E_REQUEST", c.message)) << c.name;
    }
}

} // namespace
