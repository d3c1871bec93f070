#pragma once

namespace vm_worker
{

/** The "vocals" test command: reads {"in", "out", optional "modelDir", "threads" (0 to 1024, 0
    automatic), "onePass" (true: the whole song in one model run)} from standard input, runs the
    singing model over the file as the analysis does and writes, into the folder "out" (made
    with its parents), audio16k.wav (the model's 16 kHz input as 16-bit mono PCM), fbank.npy
    (frames x 80) and probs.npy (frames x 3), each a new file. Ends with a done event of the
    counts, the model file and its SHA-256, the settings used, the resampler and the seconds
    of "decode", "resample", "fbank" and "model". Gives the exit code (0, 1 or 2). */
[[nodiscard]] int run_vocals_test();

} // namespace vm_worker
