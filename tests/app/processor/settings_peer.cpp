// A program of its own that shares the settings file, for the tests of two programs saving
// it: a processor of the kind named by the first argument ("standalone" or "plugin") made
// with the settings at VELMORA_SETTINGS, which prints "ready" and then carries out one line of
// its standard input at a time, printing "saved" after each ("failed: " and the notice when
// the save failed):
//   nudge|volume|snap|trim <number>   sets that setting and saves the settings
//   jobs                              prints "jobs" and the number of the processor's jobs
//   notice                            waits for a settings notice and prints "notice " and it
// Its saves run on the thread that asks for them, so "saved" follows the written file; with
// "threads" as the second argument they run on threads of their own, as in the programs, and
// "saved" only says the save was asked for. At the end of its input it closes the processor.

#include "tests/support/processor_maker.h"

#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main (int argc, char** argv)
{
    if (argc != 2 && ! (argc == 3 && std::string (argv[2]) == "threads"))
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool plugin = std::string (argv[1]) == "plugin";
    auto processor = plugin ? velmora::test::make_plugin() : velmora::test::make_standalone();
    if (processor == nullptr)
        return 1;
    if (argc == 2)
        processor->setThreadStarter ([] (std::function<void()> procedure) {
            procedure();
            return std::thread ([] {});
        });
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline (std::cin, line);)
    {
        std::istringstream words (line);
        std::string what;
        double value = 0.0;
        words >> what >> value;
        auto& editor = processor->editorModel();
        if (what == "notice")
        {
            while (processor->settingsProblem().isEmpty())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            std::cout << "notice " << processor->settingsProblem() << std::endl;
            continue;
        }
        if (what == "jobs")
        {
            std::cout << "jobs " << processor->jobCount() << std::endl;
            continue;
        }
        if (what == "nudge")
            editor.nudgeSeconds = value;
        else if (what == "volume")
            processor->playback().setSongVolume (static_cast<float> (value));
        else if (what == "snap")
            editor.snapRadiusPixels = value;
        else if (what == "trim")
            editor.latencyTrimSeconds = value;
        else
            return 2;
        processor->settingsChanged();
        // The posted end of the save, before the next line.
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        while (! reached)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto problem = processor->settingsProblem();
        if (problem.startsWith ("The settings could not be saved"))
        {
            std::cout << "failed: " << problem << std::endl;
            processor->dismissSettingsProblem();
        }
        else
            std::cout << "saved" << std::endl;
    }
    processor.reset();
    return 0;
}
