// The text command interface: every line of an input goes to runScriptLine of one processor
// holding a small song, reinstalled for each input. A line is carried out, or refused with a
// reply in our words that says why (a library's text in it is a finding); it never throws.
// Lines that would write files or start the helper are left out, since what they do is not
// reading a line.

#include "app/script/ScriptLine.h"
#include "app/script/ScriptWords.h"
#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <array>

using velmora_fuzz::require;

namespace
{

bool leftOut (const vm_app::ScriptWords& words)
{
    return words.word1 == "reanalyse" || (words.word1 == "export" && (words.word2 == "run" || words.word2 == "replace"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora_fuzz::setUpJuce();
    static auto* const processor = &velmora_fuzz::keptForTheRun (velmora::test::make_standalone());
    velmora_fuzz::forgetTypedChoices (*processor);
    processor->songLoaded (velmora_fuzz::smallSong(), false);

    auto text = velmora_fuzz::text_of (data, size);
    for (int lines = 0; ! text.empty() && lines < 16; ++lines)
    {
        const auto end = std::min (text.find ('\n'), text.size());
        const std::string line (text.substr (0, end));
        text.remove_prefix (std::min (end + 1, text.size()));
        if (leftOut (vm_app::splitScriptLine (line)))
            continue;
        std::string reply;
        try
        {
            const bool done = vm_app::runScriptLine (*processor, line, reply);
            require (done || ! reply.empty(), "a refused line without a reply");
            velmora_fuzz::requireOwnWords (reply, velmora_fuzz::text_of (data, size));
        }
        catch (...)
        {
            require (false, "a line threw");
        }
    }
    velmora_fuzz::drainMessages();
    return 0;
}
