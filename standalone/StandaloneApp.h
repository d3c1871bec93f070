#pragma once

// The standalone program's application object: it owns the audio device, the processor, its
// editor and the main window, reads the command line, keeps the window's title in step with
// the song, guards leaving, drives a scripted run and tears everything down in a fixed order.

#include "app/processor/Processor.h"
#include "standalone/MainWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm_app
{

class EditorComponent;

/** The number of matches find similar shows; 0 while it has no usable result. */
[[nodiscard]] std::size_t countSimilarMatches (const velmora::SimilarSession& session);

class StandaloneApp : public juce::JUCEApplication,
                      private juce::Timer,
                      private juce::ChangeListener,
                      private Processor::Listener
{
public:
    /** The parsed command line. */
    struct Options
    {
        juce::String file;
        juce::String snapshot;
        juce::String exportMap;
        juce::String exportState;
        juce::String script;
        bool quit = false;
        bool noAudio = false;
        bool hidden = false;
        bool help = false; ///< "--help" or "-h": print the usage and end
        int width = 1320;
        int height = 760;
        double view = 0.0;
        double at = -1.0;
        double level = -1.0;
        double timeout = 900.0;
        juce::String error; ///< the last command-line error; empty when the command line is good

        [[nodiscard]] bool scripted() const noexcept
        {
            return quit || snapshot.isNotEmpty() || exportMap.isNotEmpty() || exportState.isNotEmpty() || script.isNotEmpty();
        }
    };

    StandaloneApp();
    ~StandaloneApp() override;

    /** Reads the parameters as the system hands them to the program, one argument each. */
    [[nodiscard]] static Options parseCommandLine (const juce::StringArray& parameters);
    /** What "--help" prints: the program's options and return values, as the README gives them. */
    [[nodiscard]] static const char* usage() noexcept;
    /** The path made absolute against the current working folder. */
    [[nodiscard]] static juce::File absolutePath (const juce::String& path);

    //==============================================================================================
    const juce::String getApplicationName() override { return "Velmora"; }
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    void updateTitle();
    void updateDeviceNotice();
    void showAudioSettings();
    void askToLeave();

    //==============================================================================================
    // The UI script runner (StandaloneScript.cpp)

    /** Runs lines as far as it can; true when the script is done and nothing is busy. */
    bool advanceScript();
    /** Carries out one line; on false, error says why. */
    bool runScriptLine (const std::string& line, std::string& error);

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateDeviceNotice(); }
    void processorChanged() override { updateTitle(); }

    void fail (const juce::String& text);
    bool readScript();
    void recordPrompt();
    [[nodiscard]] bool busy (bool savingAllowed, bool exportingAllowed) const;
    bool expect (const std::vector<std::string>& tokens, const std::string& rest, std::string& error);
    /** "yes", "no" or "partly (...)": the window's kiosk full screen and how it covers its display. */
    [[nodiscard]] std::string fullScreenText() const;

    // The list and timeline gestures (StandaloneGestures.cpp).
    bool listLine (const std::vector<std::string>& tokens, const std::string& rest, std::string& error);
    bool renameLine (const std::string& name, std::string& error);
    bool dragLine (const std::vector<std::string>& tokens, std::string& error);
    bool dragRangeLine (const std::vector<std::string>& tokens, std::string& error);
    bool clickLine (const std::string& seconds, std::string& error);
    /** A press at x0, eight even steps and a release at x1, all at y of the timeline. */
    void dragAcrossTimeline (float y, float x0, float x1, int modifiers);

    // The scripted run's result (StandaloneStatus.cpp).
    [[nodiscard]] std::string resultBody (bool& ok);
    [[nodiscard]] bool takeSnapshot (std::string& body);
    void writeStatus (int code, const std::string& body, double seconds);

    Options options;
    double startMs = 0.0;
    bool audioStarted = false;
    bool closed = false;
    std::vector<std::string> scriptLines;
    std::vector<std::string> failed;
    std::vector<std::string> prompts;
    std::uint32_t nextLine = 0;
    double waitUntilMs = 0.0;

    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<EditorComponent> editor;
    std::unique_ptr<MainWindow> window;
};

} // namespace vm_app
