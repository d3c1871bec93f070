// The helper's request line: any line (up to its line feed, within the line limit) is either
// refused with a request sentence or checked into a request, never a crash.

#include "worker/protocol/protocol_errors.h"
#include "worker/protocol/request.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto line = velmora_fuzz::text_of (data, size);
    line = line.substr (0, line.find ('\n'));
    try
    {
        (void) vm_worker::request_from_json (vm_worker::parse_request_json (line));
    }
    catch (const vm_worker::RequestError&)
    {
    }
    return 0;
}
