/*
 * Turns one audio file into the 22050 Hz signal and stores it as an .npy file, timing the decode
 * and the resample apart. All the work is one lambda handed to run_test_command, so a throw at any
 * step becomes the error event. The done object is built after the output has been written.
 */
#include "worker/commands/pcm_test.h"

#include "core/audio/pcm_hash.h"
#include "core/files/files.h"
#include "core/platform/paths.h"
#include "worker/commands/test_command.h"
#include "worker/output/npy_writer.h"
#include "worker/prep/mono_signal.h"
#include "worker/prep/soxr_resampler.h"
#include "worker/prep/test_audio.h"
#include "worker/protocol/events.h"
#include "worker/protocol/request.h"

#include <chrono>

namespace vm_worker
{

int run_pcm_test()
{
    return run_test_command ([] {
        const nlohmann::ordered_json request = read_test_request();
        // Both paths are taken from the request before the clock starts and before any audio is
        // decoded.
        const std::filesystem::path in = path_field (request, "in");
        const std::filesystem::path out = path_field (request, "out");

        const auto decode_start = std::chrono::steady_clock::now();
        const velmora::PcmAudio audio = load_test_audio (in);
        const double decode_seconds = seconds_since (decode_start);

        const SoxrResampler resampler;
        const auto resample_start = std::chrono::steady_clock::now();
        const std::vector<float> signal = velmora::decoded_at_22050 (audio, resampler);
        const double resample_seconds = seconds_since (resample_start);

        const std::vector<unsigned char> bytes = npy_float32 (signal);
        velmora::write_new_file (velmora::long_path (out, 0), bytes.data(), bytes.size());

        nlohmann::ordered_json done = nlohmann::ordered_json::object();
        done["ev"] = "done";
        // These facts and pcmSha describe the audio as decoded, while pcmSamples counts the
        // resampled signal: one second at 44100 Hz has 44100 frames but about 22050 samples.
        done["sampleRate"] = audio.sampleRate;
        done["channels"] = audio.channels;
        done["frames"] = audio.frames;
        done["pcmSha"] = velmora::pcm_sha256 (audio);
        done["pcmSamples"] = static_cast<std::uint64_t> (signal.size());
        done["resampler"] = resampler.name();
        done["seconds"] = { { "decode", decode_seconds }, { "resample", resample_seconds } };
        return done;
    });
}

} // namespace vm_worker
