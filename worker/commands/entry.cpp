#include "worker/commands/entry.h"

#include "worker/commands/pcm_test.h"
#include "worker/commands/run_command.h"
#include "worker/commands/version_line.h"
#include "worker/commands/vocals_test.h"
#include "worker/inference/onnx_runtime_loader.h"
#include "worker/protocol/exit_now.h"

#include <cstdio>

namespace vm_worker
{

void binary_stdio() noexcept {}

int run_command_word (const std::vector<std::string>& arguments)
{
    if (arguments.size() == 1)
    {
        const std::string& word = arguments.front();
        if (word == "--version")
            return print_version();
        if (word == "run")
            return run();
        if (word == "pcm")
            return run_pcm_test();
        if (word == "vocals")
            return run_vocals_test();
        // A person asking for the usage is answered, not told off.
        if (word == "--help" || word == "-h")
        {
            std::fwrite (usage_text.data(), 1, usage_text.size(), stdout);
            return 0;
        }
    }
    std::fwrite (usage_text.data(), 1, usage_text.size(), stderr);
    return 2;
}

void dispatch (const std::vector<std::string>& arguments)
{
    exit_now (run_command_word (arguments));
}

void start_program (int argc, const char* const* argv)
{
    // Loaded for every command word, a wrong one too; the outcome is asked for only by the
    // commands that run a model.
    (void) load_onnx_runtime();
    // Linux hands arguments over as bytes already; they are compared as they are.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back (argv[i]);
    binary_stdio();
    dispatch (arguments);
}

} // namespace vm_worker
