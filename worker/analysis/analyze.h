#pragma once

// The analysis of one checked request: from the audio file to a features result (and, when
// asked for, a vocals result) published in the analysis cache or written into a folder.

#include "worker/protocol/report.h"
#include "worker/protocol/request.h"

#include <functional>
#include <string_view>

namespace vm_worker
{

/** Told of each stage as it starts and of its progress: a stage code ("wait", "decode",
    "resample", "vocals", "mel", "infer", "features", "lanes", "publish") and a whole percent.
    May be called from the model's view threads as well as the calling thread. */
using AnalysisProgress = std::function<void (std::string_view stage, int percent)>;

/** Analyses the request's audio file. In cache mode (no outDir) the result is looked up in the
    cache under cacheRoot first, waiting while another helper holds the file's analysis lock,
    and published there when it had to be computed; in folder mode it is written into outDir,
    which must be empty. Every task it starts has ended when it returns or throws; the analysis
    lock is released last.
    @throws AnalysisError with its event code and sentence for every foreseen failure; other
            exceptions (memory running out outside the stages that name it) pass through. */
[[nodiscard]] Report analyze (const Request& request, const AnalysisProgress& progress);

} // namespace vm_worker
