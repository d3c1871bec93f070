#pragma once

// What the two test commands ("pcm" and "vocals") share: their request line and the mapping of
// their failures to the final event and exit code.

#include <functional>

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** The request line from standard input as a JSON object.
    @throws RequestError "No request arrived on standard input." or the parser's sentences. */
[[nodiscard]] nlohmann::ordered_json read_test_request();

/** Runs `body`, which does the command's work and gives its done event, and writes the final
    event: the done event with exit code 0, or the error event of its failure: "E_REQUEST" (2)
    for a RequestError, "E_MODEL" (1) for an AnalysisError of that code, "E_DECODE" (1) for
    audio that cannot be read (velmora::AudioError), "E_DECODE" "This computer ran out of
    memory." (1) when memory runs out, else "E_IO" with the failure's description (1).
    Gives the exit code. */
[[nodiscard]] int run_test_command (const std::function<nlohmann::ordered_json()>& body);

} // namespace vm_worker
