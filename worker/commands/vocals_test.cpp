/*
 * Runs the vocal model over one audio file and stores its input, its features and its output for
 * inspection. The request is checked first, then the runtime and the model file, and only then is
 * the audio decoded, resampled to 16000 Hz and given to the model. The output folder is made after
 * the model run, so a failure before that point leaves nothing on disk. Failures travel as
 * exceptions to run_test_command.
 */
#include "worker/commands/vocals_test.h"

#include "core/export/wav_file_sink.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/platform/paths.h"
#include "worker/analysis/model_files.h"
#include "worker/analysis/vocal_run.h"
#include "worker/cache/cache_errors.h"
#include "worker/commands/test_command.h"
#include "worker/inference/onnx_runtime_loader.h"
#include "worker/inference/view_plan.h"
#include "worker/inference/vocal_chunks.h"
#include "worker/output/npy_writer.h"
#include "worker/prep/mono_signal.h"
#include "worker/prep/soxr_resampler.h"
#include "worker/prep/test_audio.h"
#include "worker/protocol/events.h"
#include "worker/protocol/protocol_errors.h"
#include "worker/protocol/request.h"

#include <chrono>
#include <cstdint>

namespace vm_worker
{
namespace
{

using Json = nlohmann::ordered_json;

// Gives 0 for a missing member, the same as an explicit 0. The range is tested on the 64-bit value
// before the cast, so 4294967297 is refused instead of being narrowed to 1.
int threads_field (const Json& request)
{
    const auto member = request.find ("threads");
    if (member == request.end())
        return 0;
    // A whole number is one written without fraction or exponent, which the parser keeps as an integer.
    if (member->is_number_unsigned() && member->get<std::uint64_t>() <= 1024)
        return static_cast<int> (member->get<std::uint64_t>());
    // The parser keeps a number written with a minus sign as a signed integer: -0 passes here as
    // 0, while -1 falls through to the throw. The unsigned check is needed because
    // is_number_integer is true for unsigned values as well.
    if (member->is_number_integer() && ! member->is_number_unsigned() && member->get<std::int64_t>() >= 0
        && member->get<std::int64_t>() <= 1024)
        return static_cast<int> (member->get<std::int64_t>());
    throw RequestError ("\"threads\" must be a whole number from 0 to 1024.");
}

// A missing member means false; a number such as 1 is refused, not converted.
bool one_pass_field (const Json& request)
{
    const auto member = request.find ("onePass");
    if (member == request.end())
        return false;
    if (! member->is_boolean())
        throw RequestError ("\"onePass\" must be true or false.");
    return member->get<bool>();
}

void write_new_wav (const std::filesystem::path& path, const std::vector<float>& samples_16_bit)
{
    // The sink replaces what it finds at commit; like the arrays, this file must be new.
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as being
    // there.
    if (std::filesystem::exists (std::filesystem::symlink_status (path, ignored)))
        throw velmora::FileError (shown_path (path) + " is already there.");

    std::vector<float> samples (samples_16_bit.size());
    // The samples are on the 16-bit scale and are brought to the -1 to 1 range for the sink: 16384
    // becomes 0.5.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = samples_16_bit[i] / 32768.0f;
    velmora::WavFileSink sink (path);
    sink.begin ({ 16000, 1, 16 }, samples.size());
    (void) sink.write (samples);
    sink.finish();
    sink.commit();
}

void write_new_npy (const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    velmora::write_new_file (path, bytes.data(), bytes.size());
}

} // namespace

int run_vocals_test()
{
    return run_test_command ([] {
        const Json request = read_test_request();
        const std::filesystem::path in = path_field (request, "in");
        const std::filesystem::path out = path_field (request, "out");
        Request model_request;
        // This Request serves only to find the model file; modelDir keeps its default when the
        // test request does not name one.
        model_request.model = "full";
        if (request.contains ("modelDir"))
            model_request.modelDir = path_field (request, "modelDir");
        const int asked_threads = threads_field (request);
        const bool one_pass = one_pass_field (request);

        if (auto problem = onnx_runtime_problem())
            throw AnalysisError ("E_MODEL", *problem);
        const std::filesystem::path model = vocal_model_file (model_request);
        // The hash is taken outside the timed steps, so reading the whole model file does not
        // count in any of the reported seconds.
        const std::string model_sha = velmora::sha256_hex (velmora::read_file (velmora::long_path (model, 0)));

        const auto decode_start = std::chrono::steady_clock::now();
        const velmora::PcmAudio audio = load_test_audio (in);
        const double decode_seconds = seconds_since (decode_start);

        const SoxrResampler resampler;
        const auto resample_start = std::chrono::steady_clock::now();
        const std::vector<float> samples = velmora::decoded_at_16000 (audio, resampler);
        const double resample_seconds = seconds_since (resample_start);

        // Automatic is resolved here, so the done event reports the count handed to the model run,
        // not the 0 that was asked for.
        const unsigned threads = asked_threads > 0 ? static_cast<unsigned> (asked_threads) : default_threads();
        // A chunk length of 0 frames asks for the whole song in one run.
        const VocalRun run = run_vocal_model (samples, model, threads, one_pass ? 0 : vocal_chunk_frames, nullptr);

        const std::filesystem::path folder = velmora::long_path (out, 30);
        std::filesystem::create_directories (folder);
        // Each file must be new, so a second run into the same folder stops at this one.
        write_new_wav (folder / "audio16k.wav", samples);
        write_new_npy (folder / "fbank.npy", npy_float32 (run.fbank, run.frames, 80));
        write_new_npy (folder / "probs.npy", npy_float32 (run.values, run.frames, 3));

        Json done = Json::object();
        done["ev"] = "done";
        done["frames"] = run.frames;
        done["samples"] = static_cast<std::uint64_t> (samples.size());
        done["model"] = shown_path (model);
        done["modelSha256"] = model_sha;
        done["onePass"] = one_pass;
        done["threads"] = threads;
        done["resampler"] = resampler.name();
        done["seconds"] = { { "decode", decode_seconds }, { "resample", resample_seconds },
                            { "fbank", run.fbank_seconds }, { "model", run.model_seconds } };
        return done;
    });
}

} // namespace vm_worker
