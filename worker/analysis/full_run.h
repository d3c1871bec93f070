#pragma once

#include "worker/analysis/analysis_run.h"

#include <vector>

namespace vm_worker
{

/** The stages of an analysis whose features must be computed, from the 22050 Hz signal to the
    published result: the onset and lane task started beside the mel spectrogram, the beat
    model over the planned views, the singing model, the array checks, writing and publishing,
    the vocals result and the index entry. `features` carries the facts of the decoded audio.
    Fills the run's report (folder, published, viewsAtOnce, timings, warnings). The features
    task has ended when this returns or throws.
    @throws AnalysisError "E_INFER", "E_DECODE" or "E_IO" with the sentences of the stages. */
void run_full_analysis (AnalysisRun& run, const std::vector<float>& signal, FeatureSet features);

} // namespace vm_worker
