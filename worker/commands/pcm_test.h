#pragma once

namespace vm_worker
{

/** The "pcm" test command: reads {"in": <audio file>, "out": <.npy file>} from standard input,
    decodes the audio, mixes it down and resamples it to 22050 Hz as the analysis does, writes
    the samples as a new one-dimensional float32 .npy file and ends with a done event of the
    file's facts, its pcmSha, the sample count, the resampler and the seconds of "decode" and
    "resample". Gives the exit code (0, 1 or 2; see run_test_command). */
[[nodiscard]] int run_pcm_test();

} // namespace vm_worker
