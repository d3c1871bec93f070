#include "worker/commands/run_command.h"

#include "worker/analysis/analyze.h"
#include "worker/cache/cache_errors.h"
#include "worker/commands/final_event.h"
#include "worker/inference/onnx_runtime_loader.h"
#include "worker/protocol/done_event.h"
#include "worker/protocol/events.h"
#include "worker/protocol/exit_now.h"
#include "worker/protocol/protocol_errors.h"
#include "worker/protocol/request.h"
#include "worker/protocol/request_line.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include <sys/resource.h>

namespace vm_worker
{
namespace
{

/** Set under its mutex by the main thread just before the final event is written; the watcher
    stops the program only while it is not set, so exactly one of the two ends the run. */
struct FinishedFlag
{
    std::mutex lock;
    bool finished = false;
};

FinishedFlag& finished_flag()
{
    static FinishedFlag flag;
    return flag;
}

Request read_request()
{
    const auto line = read_request_line();
    if (! line)
        throw RequestError ("No request arrived on standard input.");
    return request_from_json (parse_request_json (*line));
}

} // namespace

void lower_priority() noexcept
{
    constexpr int below_normal = 10;
    errno = 0;
    const int current = ::getpriority (PRIO_PROCESS, 0);
    if (errno == 0 && current >= below_normal)
        return;
    (void) ::setpriority (PRIO_PROCESS, 0, below_normal);
}

void watch_stdin() noexcept
{
    char buffer[256];
    while (read_stdin (buffer, sizeof buffer) > 0)
    {
    }
    FinishedFlag& flag = finished_flag();
    const std::lock_guard<std::mutex> guard (flag.lock);
    // Ending the process while holding the mutex keeps the final event from starting meanwhile.
    if (! flag.finished)
    {
        std::fputs ("vm-worker: standard input was closed; stopping.\n", stderr);
        exit_now (1);
    }
}

int run()
{
    lower_priority();

    Request request;
    try
    {
        request = read_request();
    }
    catch (const RequestError& e)
    {
        return write_final_event (error_event ("E_REQUEST", e.what()), 2);
    }

    int exit_code = 1;
    nlohmann::ordered_json final_event;
    try
    {
        // Inside the catch: a system that refuses the thread ends the run with an error event.
        std::thread (watch_stdin).detach();

        if (auto problem = onnx_runtime_problem())
            throw AnalysisError ("E_MODEL", *problem);
        const Report report = analyze (request, emit_progress);
        for (const std::string& warning : report.warnings)
            std::fprintf (stderr, "vm-worker: %s\n", warning.c_str());
        final_event = done_event (report, request);
        exit_code = 0;
    }
    catch (const AnalysisError& e)
    {
        final_event = error_event (e.code(), e.what());
        exit_code = e.code() == "E_REQUEST" ? 2 : 1;
    }
    catch (const std::bad_alloc&)
    {
        final_event = error_event ("E_DECODE", "This computer ran out of memory during the analysis.");
        exit_code = 1;
    }
    catch (const std::exception& e)
    {
        final_event = error_event ("E_IO", "The analysis stopped: " + describe_exception (e));
        exit_code = 1;
    }

    {
        FinishedFlag& flag = finished_flag();
        const std::lock_guard<std::mutex> guard (flag.lock);
        flag.finished = true;
    }
    return write_final_event (final_event, exit_code);
}

} // namespace vm_worker
