// The program's processor time while nothing happens: the editor in a window of 1320 x 760 over
// a 400-bar map with 300 markers, paused, left alone for 4 s each with nothing open, with the
// export box open, with the automatic markers panel and with the find-similar panel. Prints
// the share of one core each took (aim: below 2 %). Run it under xvfb-run.

#include "app/editor/EditorComponent.h"
#include "bench/support/marker_song.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x_errors.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace juce
{
// The step of JUCE's own message loop (MessageManager::runDispatchLoop), which it keeps to itself.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

/** Seconds of processor time this process has used, every thread together. */
double processorSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Runs the message loop as the program's own loop runs it, waiting for the next event rather
    than polling every millisecond as runDispatchLoopUntil does, for about `seconds`. */
void runLoopFor (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** The share of one core used while the message loop runs for `seconds`, in percent. */
double idlePercent (double seconds)
{
    runLoopFor (1.0); // whatever the last change started settles first
    const double cpu = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    runLoopFor (seconds);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return 100.0 * (processorSeconds() - cpu) / wall;
}

} // namespace

int main()
{
    // The settings of whoever runs the benchmark stay untouched.
    const velmora::test::ScopedEnv noSettings ("VELMORA_SETTINGS", "off");
    velmora::test::ignore_x_errors();
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto processor = velmora::test::make_processor (juce::AudioProcessor::wrapperType_Standalone);
    processor->songLoaded (velmora::bench::marker_song(), false);

    auto editor = std::make_unique<vm_app::EditorComponent> (*processor);
    juce::DocumentWindow window ("Velmora idle", juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (true);
    editor->setSize (1320, 760);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (0, 0);
    window.addToDesktop();
    window.setVisible (true);
    velmora::test::pump_for (500);

    constexpr double seconds = 4.0;
    const std::pair<const char*, std::function<void (bool)>> states[] = {
        { "nothing open", [] (bool) {} },
        { "the export box", [&] (bool on) { editor->showExport (on); } },
        { "the automatic markers panel", [&] (bool on) { processor->showAutoMarkers (on); } },
        { "the find-similar panel", [&] (bool on) { processor->showSimilar (on); } },
    };
    for (const auto& [name, show] : states)
    {
        show (true);
        std::printf ("idle with %-28s %5.2f %% of one core (aim: below 2 %%)\n", name, idlePercent (seconds));
        show (false);
    }
    window.clearContentComponent();
    editor = nullptr;
    velmora::test::pump_for (100);
    return 0;
}
