// The editor's question box and the ways a file reaches the processor: the choosers, opening
// once leaving is safe, dropped files and recolouring the selection.

#include "app/editor/EditorComponent.h"

#include "app/editor/FilePaths.h"
#include "app/editor/PromptBox.h"

namespace vm_app
{

//==================================================================================================
void EditorComponent::showPrompt (Prompt question)
{
    // The callback gets the action of the chosen answer. The SafePointer turns null when the
    // editor is destroyed, so an answer that comes later does nothing.
    prompt->ask (std::move (question), [safe = juce::Component::SafePointer<EditorComponent> (this)] (std::function<void()> action) {
        if (safe == nullptr)
            return;
        // The box is hidden before the action runs. An action that asks a further question through
        // showPrompt would otherwise have that question hidden as soon as it returned.
        safe->prompt->setVisible (false);
        if (action)
            action();
    });
    prompt->setVisible (true);
    placeOverlays();
    // The box comes to the front without taking the keyboard, which is then asked for on the
    // editor's behalf.
    prompt->toFront (false);
    focusBackIfShowing();
}

bool EditorComponent::answerPrompt (const juce::String& caption)
{
    // The visibility test comes first because a hidden box still holds its last question, whose
    // answers must not be pressed.
    return prompt->isVisible() && prompt->press (caption);
}

bool EditorComponent::dismissPrompt()
{
    // False tells the caller that there was no question to dismiss.
    if (! prompt->isVisible())
        return false;
    prompt->setVisible (false);
    // The handler is copied out of the question before it is called, so it may show another
    // question without destroying the function that is running. Having no handler still counts as
    // dismissed.
    if (auto dismiss = prompt->question().onDismiss)
        dismiss();
    return true;
}

juce::String EditorComponent::promptText() const
{
    return prompt->isVisible() ? prompt->question().id : juce::String();
}

bool EditorComponent::isPromptShowing() const
{
    return prompt->isVisible();
}

void EditorComponent::focusBackIfShowing()
{
    // JUCE expects a component to be on screen when it asks for the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();
}

//==================================================================================================
void EditorComponent::launchChooser (const juce::String& title, const std::filesystem::path& start,
                                     const juce::String& patterns, int flags,
                                     std::function<void (EditorComponent&, std::filesystem::path)> chosen)
{
    // A new chooser replaces the one held; its answer may come after the editor is gone.
    chooserOpen = true;
    // The chosen handler must clear chooserOpen itself, as fileChosen and exportFolderChosen do,
    // or no further chooser would open.
    chooser = std::make_unique<juce::FileChooser> (title, start.empty() ? juce::File() : fileAtPath (start), patterns, true,
                                                   false, this);
    // launchAsync returns at once, so the chooser is kept in a member to outlive this call.
    chooser->launchAsync (flags, [safe = juce::Component::SafePointer<EditorComponent> (this),
                                  chosen = std::move (chosen)] (const juce::FileChooser& c) {
        // A cancelled chooser gives an empty file, and the handler is called for that as well.
        if (safe != nullptr)
            chosen (*safe, pathOfFile (c.getResult()));
    });
}

void EditorComponent::chooseFile (bool findAudio)
{
    if (chooserOpen || isPromptShowing())
        return;
    const juce::String audio = "*.wav;*.flac;*.mp3;*.aiff;*.aif";
    launchChooser (findAudio ? "Find the audio of this beat map" : "Open a song or a beat map", {},
                   findAudio ? audio : audio + ";*.velmora",
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [findAudio] (EditorComponent& editor, std::filesystem::path path) { editor.fileChosen (path, findAudio); });
}

void EditorComponent::fileChosen (const std::filesystem::path& path, bool findAudio)
{
    // Cleared before the test for an empty path, because a cancelled chooser must also allow the
    // next one.
    chooserOpen = false;
    focusBackIfShowing();
    if (path.empty())
        return;
    if (findAudio)
        processor.findAudio (path);
    else
        openFile (path);
}

void EditorComponent::chooseExportFolder()
{
    // Only an open chooser stops this; unlike chooseFile, it doesn't look at the question box.
    if (chooserOpen)
        return;
    launchChooser ("Export into this folder", processor.storedExportSettings().folder, {},
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                   [] (EditorComponent& editor, std::filesystem::path folder) { editor.exportFolderChosen (folder); });
}

void EditorComponent::exportFolderChosen (const std::filesystem::path& folder)
{
    chooserOpen = false;
    focusBackIfShowing();
    if (folder.empty())
        return;
    processor.editableExportSettings().folder = folder;
    processor.settingsEdited ({ "exportFolder" });
    if (refreshExportBox)
        refreshExportBox();
}

void EditorComponent::openFile (const std::filesystem::path& path)
{
    // The action owns a copy of the path, so it can run after the caller's string is gone.
    whenSafeToLeave ([&owner = processor, path] { owner.openSong (path); }, Leaving::openAnother);
}

bool EditorComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty();
}

void EditorComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    // Only the first file is opened: of three dropped together, the second and third are ignored.
    openFile (pathOfFile (juce::File (files[0])));
}

void EditorComponent::recolourSelection (const std::optional<std::string>& colour)
{
    runEdit (processor.editorModel().recolour_command (colour));
}

} // namespace vm_app
