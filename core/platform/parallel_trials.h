#pragma once

// Runs trial decodes that do not depend on one another on a bounded number of threads. Each
// trial writes only its own result; the caller then takes the results in trial order, so what
// it decides is what one thread running the trials in order would decide.

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace velmora
{

/** Calls trial(k) once for every k in [0, count), on at most min(threads, count) threads, the
    calling thread being one of them (threads 0 counts as 1). Trials are started in ascending
    order. before_each, when set, is called on the calling thread before each trial that thread
    starts; when it throws, no further trial is started, and its exception is rethrown here once
    every thread has stopped. A trial's own exception is not rethrown: it is kept in slot k of
    the result (empty for a trial that ended normally or was never started), so the caller can
    raise it where one thread would have met it. When the system refuses to start a thread, the
    trials are shared among the threads that did start. */
[[nodiscard]] std::vector<std::exception_ptr> run_trials (std::size_t count, unsigned threads,
                                                          const std::function<void (std::size_t)>& trial,
                                                          const std::function<void()>& before_each);

} // namespace velmora
