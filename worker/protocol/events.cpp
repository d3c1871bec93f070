/*
 * Builds events as JSON and writes them to standard output, one line each. emit_progress goes
 * through write_event, which serialises with event_line and then writes under a lock shared by all
 * threads.
 */
#include "worker/protocol/events.h"

#include <csignal>
#include <cstdio>
#include <mutex>

namespace vm_worker
{
namespace
{

std::mutex& output_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

std::string event_line (const nlohmann::ordered_json& event)
{
    try
    {
        // An indent of -1 keeps the event on one line, and line breaks inside strings are escaped,
        // so the newline added below is the only one. Invalid UTF-8 is replaced instead of
        // throwing.
        std::string line = event.dump (-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        line.push_back ('\n');
        return line;
    }
    catch (const std::exception&)
    {
        return std::string (unwritable_event_line);
    }
}

void write_event (const nlohmann::ordered_json& event)
{
    // A closed standard output must cost the line only, not the process and its exit code.
    static std::once_flag sigpipe_ignored;
    std::call_once (sigpipe_ignored, [] { std::signal (SIGPIPE, SIG_IGN); });

    const std::string line = event_line (event);
    // Taken after the text is built, so the lock covers only the write and the flush, and lines
    // from different threads do not mix.
    const std::lock_guard<std::mutex> guard (output_lock());
    std::fwrite (line.data(), 1, line.size(), stdout);
    // Output to a pipe is normally buffered; flushing lets the reader see each event at once.
    std::fflush (stdout);
}

nlohmann::ordered_json error_event (std::string_view code, std::string_view message)
{
    nlohmann::ordered_json event = nlohmann::ordered_json::object();
    event["ev"] = "error";
    event["code"] = std::string (code);
    event["msg"] = std::string (message);
    return event;
}

void emit_progress (std::string_view stage, int percent)
{
    nlohmann::ordered_json event = nlohmann::ordered_json::object();
    event["ev"] = "progress";
    event["stage"] = std::string (stage);
    event["pct"] = percent;
    write_event (event);
}

double seconds_since (std::chrono::steady_clock::time_point start)
{
    // A steady clock is not moved by changes to the system time.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start);
    return static_cast<double> (elapsed.count()) / 1e9;
}

} // namespace vm_worker
