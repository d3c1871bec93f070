#pragma once

// From the process entry to its end: the start-up steps every command word shares, the one
// command word, and the usage text for anything else.

#include <string>
#include <string_view>
#include <vector>

namespace vm_worker
{

/** The usage text, five lines, written to standard error for a wrong command line and to
    standard output when "--help" or "-h" asks for it. */
inline constexpr std::string_view usage_text =
    "Use: vm-worker --version\n"
    "     vm-worker run     (one JSON request line on standard input;\n"
    "                        docs/ARCHITECTURE.md section 2.1)\n"
    "     vm-worker pcm     (for tests; docs/worker-cpp.md)\n"
    "     vm-worker vocals  (for tests; docs/worker-cpp.md)\n";

/** Puts standard input and output into binary mode. Linux never translates line ends, so
    there is nothing to switch; kept so that the start-up steps read the same everywhere. */
void binary_stdio() noexcept;

/** Runs the command named by the arguments (the program's own name excluded) and gives its
    exit code: "--version", "run", "pcm" or "vocals", compared byte for byte, as the only
    argument; "--help" or "-h" writes the usage text to standard output and gives 0; anything
    else writes it to standard error and gives 2. */
[[nodiscard]] int run_command_word (const std::vector<std::string>& arguments);

/** run_command_word, then ends the process with its exit code through exit_now. */
[[noreturn]] void dispatch (const std::vector<std::string>& arguments);

/** The program: loads ONNX Runtime from the program's own folder (the result is only kept, for
    the commands that need it), takes the arguments after the program's name, switches the
    standard streams to binary mode and dispatches. Never returns. */
[[noreturn]] void start_program (int argc, const char* const* argv);

} // namespace vm_worker
