/*
 * Reads a test command's single request line and turns the outcome of its body, a returned event
 * or an exception, into one final event and an exit code. The first matching catch clause wins, so
 * std::exception has to stay last.
 */
#include "worker/commands/test_command.h"

#include "core/audio/pcm_audio.h"
#include "worker/cache/cache_errors.h"
#include "worker/commands/final_event.h"
#include "worker/protocol/events.h"
#include "worker/protocol/protocol_errors.h"
#include "worker/protocol/request.h"
#include "worker/protocol/request_line.h"

#include <new>

namespace vm_worker
{

nlohmann::ordered_json read_test_request()
{
    const auto line = read_request_line();
    if (! line)
        throw RequestError ("No request arrived on standard input.");
    return parse_request_json (*line);
}

int run_test_command (const std::function<nlohmann::ordered_json()>& body)
{
    nlohmann::ordered_json final_event;
    // Clauses that set only the event rely on this 1; 0 is set only after the body has returned.
    int exit_code = 1;
    try
    {
        final_event = body();
        exit_code = 0;
    }
    catch (const RequestError& e)
    {
        final_event = error_event ("E_REQUEST", e.what());
        exit_code = 2;
    }
    catch (const AnalysisError& e)
    {
        final_event = error_event (e.code(), e.what());
        // An AnalysisError may carry the request code too, and then ends with 2 as a RequestError
        // does.
        exit_code = e.code() == "E_REQUEST" ? 2 : 1;
    }
    catch (const velmora::AudioError& e)
    {
        final_event = error_event ("E_DECODE", e.what());
    }
    catch (const std::bad_alloc&)
    {
        final_event = error_event ("E_DECODE", "This computer ran out of memory.");
    }
    catch (const std::exception& e)
    {
        final_event = error_event ("E_IO", describe_exception (e));
    }
    return write_final_event (final_event, exit_code);
}

} // namespace vm_worker
