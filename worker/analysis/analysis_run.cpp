/*
 * Turns a stage's start time into elapsed seconds, taken at the moment of the call, and keeps them
 * in the run's report.
 */
#include "worker/analysis/analysis_run.h"

#include "worker/protocol/events.h"

namespace vm_worker
{

void AnalysisRun::store (const char* key, std::chrono::steady_clock::time_point start)
{
    report.seconds[key] = seconds_since (start);
}

} // namespace vm_worker
