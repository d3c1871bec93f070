#pragma once

// The text command interface: one line of text drives the processor as the editor's controls
// would, without any user interface. Message thread only.

#include <string>

namespace vm_app
{

class Processor;

/** Carries out one line: a group word and its arguments. True when the line was carried out,
    with reply untouched; false with reply set to why not ("no song is open", "the line '...'
    is not understood", a refusal of the processor, or "there was nothing to do" when the line
    was refused without a reason of its own). Never throws. */
[[nodiscard]] bool runScriptLine (Processor& processor, const std::string& line, std::string& reply);

} // namespace vm_app
