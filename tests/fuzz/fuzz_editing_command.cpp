// The editing command reader: a command text is either refused with one sentence or read into
// a command that has a label.

#include "core/document/beat_map_file.h"
#include "core/document/schema_error.h"
#include "core/editing/command.h"
#include "core/editing/command_reader.h"
#include "tests/fuzz/fuzz_support.h"

using velmora_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    try
    {
        const auto command = velmora::command_from_json (velmora::parse_beat_map_text (velmora_fuzz::text_of (data, size)));
        require (! velmora::command_label (command).empty(), "a command without a label");
    }
    catch (const velmora::SchemaError&)
    {
    }
    return 0;
}
