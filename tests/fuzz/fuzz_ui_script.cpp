// The UI script runner of the standalone program (Velmora --script): every line of an input,
// read as the program reads a script file (trimmed, blank lines and comments left out), goes to the
// runner of one program, shown on a virtual display and without audio, whose song is
// reinstalled for each input. The lines are paced as the program's timer paces them: a line
// waits while the program is busy (an open, a search), a "wait" holds the next line (here for
// at most 50 ms), and the message loop turns between two lines and the window paints, so that
// what a line leaves for later (a window it retired, a repaint) happens before the next line
// runs. A line is carried out, or refused with an error in our words that says why (a
// library's text in it is a finding); it never throws. Lines that would end the program, open
// a dialogue, write files or start the helper are left out.

#include "app/editor/EditorComponent.h"
#include "app/script/ScriptWords.h"
#include "standalone/ScriptFile.h"
#include "standalone/ScriptTokens.h"
#include "standalone/StandaloneApp.h"
#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/x_errors.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace juce
{
extern int juce_argc;
extern const char* const* juce_argv;
}

using velmora_fuzz::require;

namespace
{

bool leftOut (const std::string& line)
{
    const auto words = vm_app::splitScriptLine (line);
    const auto& word = words.word1;
    if (word == "close" || word == "save" || word == "reanalyse")
        return true;
    // Keys with ctrl or alt are the menu's: open, save as, export, quit.
    if (word == "key")
        return words.rest1.find ("ctrl") != std::string::npos || words.rest1.find ("alt") != std::string::npos;
    return word == "export" && (words.word2 == "run" || words.word2 == "replace");
}

struct Program
{
    Program()
    {
        // Shown on the virtual display, so that what a line changes is painted before the next;
        // the smallest the program takes, since painting is most of what a line costs here.
        static const char* const arguments[] { "Velmora", "--no-audio", "--size", "1000x640" };
        juce::juce_argc = 4;
        juce::juce_argv = arguments;
        velmora::test::ignore_x_errors();
        app.initialise ({});
        window = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (0));
        require (window != nullptr, "no main window");
        editor = dynamic_cast<vm_app::EditorComponent*> (window->getContentComponent());
        require (editor != nullptr, "no editor in the main window");
        processor = dynamic_cast<vm_app::Processor*> (editor->getAudioProcessor());
        require (processor != nullptr, "no processor behind the editor");
    }

    /** What holds the runner's next line while it lasts: the runner's own rule. */
    [[nodiscard]] bool busy() const
    {
        return processor->isSaving() || processor->exportState().running || processor->runningSearch() != nullptr
            || processor->reanalysing() || processor->opening() || editor->isSendingFeedback();
    }

    /** Turns the message loop for about ms milliseconds, handling at least what is posted so
        far, then paints what waits to be painted, as the window's repaint timer would. */
    void turnMessageLoop (int ms) const
    {
        velmora_fuzz::drainMessages();
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        while (juce::Time::getMillisecondCounterHiRes() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    vm_app::StandaloneApp app;
    juce::DocumentWindow* window = nullptr;
    vm_app::EditorComponent* editor = nullptr;
    vm_app::Processor* processor = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora_fuzz::setUpJuce();
    static auto& program = velmora_fuzz::keptForTheRun (std::make_unique<Program>());
    velmora_fuzz::forgetTypedChoices (*program.processor);
    program.processor->songLoaded (velmora_fuzz::smallSong(), false);
    velmora_fuzz::drainMessages();

    // Read as the program reads a script file: one that is not text runs no line at all.
    const auto bytes = std::string_view (reinterpret_cast<const char*> (data), std::min<std::size_t> (size, 1 << 20));
    const auto script = vm_app::scriptFileLines (bytes);
    const auto typed = std::string (bytes);
    for (std::size_t i = 0; i < std::min<std::size_t> (script.lines.size(), 16); ++i)
    {
        const auto& line = script.lines[i];
        if (leftOut (line))
            continue;
        while (program.busy())
            program.turnMessageLoop (1);
        // The runner refreshes the editor around each line, as it looks for a question.
        program.editor->refresh();
        std::string error;
        try
        {
            const bool done = program.app.runScriptLine (line, error);
            require (done || ! error.empty(), "a refused line without an error");
            velmora_fuzz::requireOwnWords (error, typed);
        }
        catch (...)
        {
            require (false, "a line threw");
        }
        program.editor->refresh();
        const auto words = vm_app::splitScriptLine (line);
        const auto wait = words.word1 == "wait" ? vm_app::wholeNumberOf (words.rest1).value_or (0) : 0;
        program.turnMessageLoop (static_cast<int> (std::clamp (wait, 0LL, 50LL)));
    }
    while (program.busy())
        program.turnMessageLoop (1);
    return 0;
}
