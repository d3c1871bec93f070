#include "worker/commands/final_event.h"

#include "worker/protocol/events.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace vm_worker
{

int final_exit_code (std::string_view line, int chosen) noexcept
{
    return chosen == 0 && line == unwritable_event_line ? 1 : chosen;
}

int write_final_event (const nlohmann::ordered_json& event, int chosen)
{
    // The line is written as it was judged: serialising it a second time (through write_event)
    // could fail where the first time did not and send an error line with the code of success.
    const std::string line = event_line (event);
    std::signal (SIGPIPE, SIG_IGN);
    std::fwrite (line.data(), 1, line.size(), stdout);
    std::fflush (stdout);
    return final_exit_code (line, chosen);
}

} // namespace vm_worker
