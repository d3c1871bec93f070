// Start-up, the window's title, the audio device, leaving and shutdown.

#include "standalone/StandaloneApp.h"
#include "standalone/ScriptFile.h"

#include "app/build/BuildInfo.h"
#include "app/editor/EditorComponent.h"
#include "app/editor/EditorTexts.h"
#include "core/files/files.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <utility>

namespace vm_app
{

// The count is that of the matches the session shows, so it follows whatever hides or shows them
// there; the script's "similar" check reads it too.
std::size_t countSimilarMatches (const velmora::SimilarSession& session)
{
    // The session shows matches only of a usable result.
    return session.shown_matches().size();
}

StandaloneApp::StandaloneApp() = default;

// After a normal end shutdown() has already emptied these pointers and the resets do nothing.
StandaloneApp::~StandaloneApp()
{
    // The window goes first because it holds a plain reference to the editor, and the editor goes
    // before the processor that made it.
    window.reset();
    editor.reset();
    processor.reset();
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return juce::String (buildInfo().version);
}

// Ends a start that cannot go on: one line on the error stream and return value 2. quit() only
// asks the message loop to stop and comes back, so each caller must return at once after it.
void StandaloneApp::fail (const juce::String& text)
{
    std::cerr << "Velmora: " << text << std::endl;
    setApplicationReturnValue (2);
    quit();
}

// The order matters: the window needs the editor, the editor needs the processor, and the song and
// the timer come last, when everything they reach exists. An early return leaves the later
// pointers null, which is why the other methods test them.
void StandaloneApp::initialise (const juce::String&)
{
    options = parseCommandLine (getCommandLineParameterArray());
    // Asked for help, the program says how to use it whatever else the line holds.
    if (options.help)
    {
        std::cout << usage() << std::flush;
        setApplicationReturnValue (0);
        quit();
        return;
    }
    if (options.error.isNotEmpty())
    {
        fail (options.error);
        return;
    }
    // Without a display JUCE has no screen to place the window on and the window's constructor
    // would crash, so the program says what it needs before it makes anything.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        fail ("the program needs a display (X11) to show its window; to run it without one, start it under a virtual "
              "display, for example xvfb-run -a Velmora SONG.");
        return;
    }
    // Taken before the processor is built, so time measured from here includes the making of the
    // processor, the device and the window.
    startMs = juce::Time::getMillisecondCounterHiRes();

    // JUCE's processor constructor reads this setting to learn its wrapper type. It is put back
    // straight after, or a processor made later would also take itself for the standalone one.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.reset (dynamic_cast<Processor*> (made.release()));
    // No inputs and two outputs. These values prepare the processor even when no device ever
    // opens; a device that starts makes the player prepare it again with the device's own rate and
    // block size.
    processor->setPlayConfigDetails (0, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    if (options.noAudio)
        processor->setAudioOutput (false, {});
    else
    {
        // No inputs, up to two outputs, no saved settings, and the default device if the first
        // choice fails. A problem here is only reported: the program goes on without sound.
        auto problem = deviceManager.initialise (0, 2, nullptr, true, {}, nullptr);
        // JUCE gives no error when it finds no device at all, only no device.
        if (problem.isEmpty() && deviceManager.getCurrentAudioDevice() == nullptr)
            problem = "none was found";
        if (problem.isNotEmpty())
            std::cerr << "Velmora: no audio device (" << problem << "). The song will not sound." << std::endl;
        player.setProcessor (processor.get());
        deviceManager.addAudioCallback (&player);
        // Device changes made later, in the settings dialog or by the system, reach
        // updateDeviceNotice() through this listener.
        deviceManager.addChangeListener (this);
        // Set even when no device was found, since the callback and the listener are registered
        // now and shutdown() must take them off. It also offers the audio settings, where a device
        // can still be chosen.
        audioStarted = true;
        // Called by hand so that the processor knows its output state before the editor is made.
        updateDeviceNotice();
    }

    // The processor keeps only a plain pointer to its editor; this object owns it, so shutdown()
    // must tell the processor before deleting it.
    editor.reset (dynamic_cast<EditorComponent*> (processor->createEditorIfNeeded()));
    editor->setSize (options.width, options.height);
    // A scripted run answers that no key is held, whatever the real keyboard does.
    if (options.scripted())
        editor->keyStateQuery = [] (int) { return false; };
    if (audioStarted)
        editor->setAudioSettingsAction ([this] { showAudioSettings(); });

    window = std::make_unique<MainWindow> (*editor, [this] { askToLeave(); });
    if (! options.hidden)
        window->setVisible (true);
    // JUCE calls resized() by itself only when the size changes, so the layout inside the window
    // is asked for here.
    editor->resized();
    if (! options.hidden)
        editor->grabKeyboardFocus();
    processor->addListener (this);

    // readScript() has already reported the failure, so neither the song nor the timer is started.
    if (options.script.isNotEmpty() && ! readScript())
        return;
    if (options.file.isNotEmpty())
        processor->openSong (absolutePath (options.file).getFullPathName().toStdString());
    // Twenty ticks a second drive the scripted run; without a script or another scripted option
    // the timer never starts.
    if (options.scripted())
        startTimer (50);
}

bool StandaloneApp::readScript()
{
    const auto file = absolutePath (options.script);
    if (! file.existsAsFile())
    {
        fail ("the script " + file.getFullPathName() + " was not found.");
        return false;
    }
    std::vector<unsigned char> bytes;
    try
    {
        bytes = velmora::read_file (file.getFullPathName().toStdString());
    }
    catch (const velmora::FileError&)
    {
        fail ("the script " + file.getFullPathName() + " could not be read.");
        return false;
    }
    // The view only borrows the bytes, so they must stay alive until this call returns.
    auto script = scriptFileLines (std::string_view (reinterpret_cast<const char*> (bytes.data()), bytes.size()));
    if (script.problem.size() > 0)
    {
        fail ("the script " + file.getFullPathName() + " " + juce::String::fromUTF8 (script.problem.c_str()));
        return false;
    }
    scriptLines = std::move (script.lines);
    return true;
}

void StandaloneApp::updateTitle()
{
    if (window == nullptr || processor == nullptr)
        return;
    const auto song = processor->currentSong().first;
    juce::String title = "Velmora";
    if (song != nullptr)
    {
        // The title names the audio file, or the map file when the song has no audio path.
        const auto& path = song->audioPath.empty() ? song->mapPath : song->audioPath;
        const auto name = trackAudioBaseName (juce::String::fromUTF8 (reinterpret_cast<const char*> (path.filename().u8string().c_str())));
        // A modified song called "Tune" gives "* Tune - Velmora"; without a song the title is the
        // program's name alone.
        title = juce::String (processor->editHistory().is_modified() ? "* " : "") + name + " - Velmora";
    }
    if (window->getName() != title)
        window->setName (title);
}

void StandaloneApp::updateDeviceNotice()
{
    if (processor == nullptr)
        return;
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        const auto rate = device->getCurrentSampleRate();
        processor->setAudioOutput (true, {});
        // Samples become seconds: 480 samples at 48000 Hz are 0.01 s. A rate of 0 would divide by
        // zero and a negative latency makes no sense, so both give 0.
        processor->setOutputLatency (rate > 0.0 ? std::max (0.0, device->getOutputLatencyInSamples() / rate) : 0.0);
        return;
    }
    processor->setOutputLatency (0.0);
    processor->setAudioOutput (false, "No audio device was found, so the song cannot be played. Choose one with Audio..., or connect one.");
}

void StandaloneApp::showAudioSettings()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 0, 2, false, false, true, false);
    // The dialog takes its size from its content, so the size is set before the launch.
    selector->setSize (520, 360);
    juce::DialogWindow::LaunchOptions launch;
    launch.dialogTitle = "Audio device";
    launch.dialogBackgroundColour = juce::Colour (0xff1b1e24);
    launch.escapeKeyTriggersCloseButton = true;
    launch.useNativeTitleBar = true;
    launch.resizable = false;
    launch.componentToCentreAround = window.get();
    // The dialog deletes the selector from here on. launchAsync() returns at once, so nothing here
    // may wait for a choice.
    launch.content.setOwned (selector.release());
    launch.launchAsync();
}

void StandaloneApp::askToLeave()
{
    if (editor == nullptr || processor == nullptr)
        return;
    // The action runs only once the editor agrees that leaving is fine, so nothing after this call
    // may count on it having run.
    editor->whenSafeToLeave ([this] {
        closed = true;
        // A running scripted run ends on its next tick with its status line; one whose timer has
        // stopped has handed the window to the user, whose close must end the program.
        if (! options.scripted() || ! isTimerRunning())
            quit();
    }, EditorComponent::Leaving::closeWindow);
}

void StandaloneApp::systemRequestedQuit()
{
    if (editor == nullptr || processor == nullptr)
        quit();
    else
        askToLeave();
}

void StandaloneApp::shutdown()
{
    // No tick may find half of the objects gone, so the timer stops first. The audio is then cut
    // off before the processor is deleted, as the device's thread plays through it.
    stopTimer();
    if (audioStarted)
    {
        deviceManager.removeChangeListener (this);
        deviceManager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        deviceManager.closeAudioDevice();
    }
    window.reset();
    if (processor != nullptr)
        processor->removeListener (this);
    // Clears the processor's pointer to its editor while both still exist.
    if (editor != nullptr && processor != nullptr)
        processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
}

} // namespace vm_app
