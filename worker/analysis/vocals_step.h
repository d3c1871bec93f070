#pragma once

#include "worker/analysis/analysis_run.h"

namespace vm_worker
{

/** Runs the singing model over the run's 16000 Hz signal when it must run, in chunks of 6000
    frames, reporting "vocals" after each chunk when `with_progress` is set. A failure is not an
    error of the analysis: it becomes the vocals' missing sentence and a warning. Afterwards the
    16000 Hz signal is released and "vocals" holds the sum of "vocalsResample", "vocalsFbank"
    and "vocalsModel" (a missing one counted and added as 0). Nothing happens when the model
    need not run. */
void run_vocals (AnalysisRun& run, bool with_progress);

/** Writes the vocals result once the singing model has run: into outDir's "vocals" folder in
    folder mode, else staged under the cache's "tmp" and published beside the features result;
    the report's vocals part then names the folder. Nothing happens when the vocals were not
    done.
    @throws AnalysisError "E_IO" "The cache could not be written: " and the failure. */
void finish_vocals (AnalysisRun& run);

} // namespace vm_worker
