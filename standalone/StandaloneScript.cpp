// The UI script runner: each line presses a key, works on the marker list, saves, closes,
// waits or checks a fact; any other line goes to the processor's text commands.

#include "standalone/StandaloneApp.h"

#include "app/editor/EditorComponent.h"
#include "app/editor/SettingsBox.h"
#include "app/script/ScriptLine.h"
#include "app/script/ScriptWords.h"
#include "standalone/ScriptTokens.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <optional>

namespace vm_app
{

namespace
{

// Names are matched exactly, in lower case. Nothing is returned for an unknown name, which the
// caller reports as an error.
std::optional<int> keyCodeOf (const std::string& name)
{
    static const std::pair<const char*, int> named[] {
        { "space", juce::KeyPress::spaceKey },   { "left", juce::KeyPress::leftKey },
        { "right", juce::KeyPress::rightKey },   { "tab", juce::KeyPress::tabKey },
        { "delete", juce::KeyPress::deleteKey }, { "escape", juce::KeyPress::escapeKey },
        { "home", juce::KeyPress::homeKey },     { "f1", juce::KeyPress::F1Key },
        { "f2", juce::KeyPress::F2Key },         { "return", juce::KeyPress::returnKey },
        { "f11", juce::KeyPress::F11Key },
    };
    for (const auto& [text, code] : named)
        if (name == text)
            return code;
    // A single character stands for its own key, in upper case, so "s" and "S" give the same code
    // and shift has to be named as a modifier. The size counts bytes, so a character outside ASCII
    // is not accepted here.
    if (name.size() == 1)
        return static_cast<int> (juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (name[0])));
    return std::nullopt;
}

/** A line or a reason as the status line repeats it: a long one is cut, between two
    characters, and marked so, since a script's line may be megabytes long. */
std::string echoed (std::string_view text)
{
    // The length is measured in bytes. A text of exactly 200 is kept whole, and only a longer one
    // gets the dots.
    constexpr std::size_t longest = 200;
    if (text.size() <= longest)
        return std::string (text);
    return std::string (velmora::utf8_prefix (text, longest)) + "...";
}

} // namespace

std::string trimmedText (std::string_view text)
{
    return splitScriptLine (text).line;
}

// Each single blank separates, so two in a row give an empty token between them. Callers rely on
// this: they add up token lengths to find where the free text starts in rest, which merged blanks
// would put off.
std::vector<std::string> scriptRestTokens (const std::string& rest)
{
    std::vector<std::string> tokens;
    // Without this an empty rest would give one empty token, and the callers' tests for no tokens
    // would fail.
    if (rest.empty())
        return tokens;
    std::size_t at = 0;
    for (;;)
    {
        const auto blank = rest.find (' ', at);
        tokens.push_back (rest.substr (at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos)
            return tokens;
        at = blank + 1;
    }
}

// Each flag lifts only its own condition: a line allowed during a save still waits for an export,
// a search, a new analysis, an opening song or feedback being sent.
bool StandaloneApp::busy (bool savingAllowed, bool exportingAllowed) const
{
    // An open that a line started is busy too: the next line must see the song it opened.
    return (processor->isSaving() && ! savingAllowed) || (processor->exportState().running && ! exportingAllowed)
        || processor->runningSearch() != nullptr || processor->reanalysing() || processor->opening()
        || editor->isSendingFeedback();
}

// Called before and after each line, so that both a question which the line answers away and one
// which it raises are noted. Each text is kept once, in the order of first appearance.
void StandaloneApp::recordPrompt()
{
    editor->refresh();
    if (! editor->isPromptShowing())
        return;
    const auto id = editor->promptText().toStdString();
    if (std::find (prompts.begin(), prompts.end(), id) == prompts.end())
        prompts.push_back (id);
}

// Runs as many lines as it can in one tick. False means it has to wait, and the next tick goes on
// from nextLine; true means the lines have run and nothing is pending. A line that fails is noted
// and the script goes on.
bool StandaloneApp::advanceScript()
{
    while (nextLine < scriptLines.size())
    {
        if (waitUntilMs > juce::Time::getMillisecondCounterHiRes())
            return false;
        const auto& line = scriptLines[nextLine];
        const bool savingPrefix = line.starts_with ("while saving:");
        const bool exportingPrefix = line.starts_with ("while exporting:");
        if (busy (savingPrefix, exportingPrefix))
            return false;
        // The first colon is the prefix's own, at index 12 in "while saving:", so later colons
        // stay part of the command.
        const auto toRun = savingPrefix || exportingPrefix ? trimmedText (std::string_view (line).substr (line.find (':') + 1)) : line;
        // Counted as done before it runs, so a line that fails is not tried again on the next
        // tick.
        ++nextLine;
        recordPrompt();
        std::string error;
        if (! runScriptLine (toRun, error))
            failed.push_back (echoed (toRun) + ": " + echoed (error));
        recordPrompt();
    }
    // The last line may have started a save or a wait; the script is not over until that has ended
    // too.
    if (busy (false, false) || waitUntilMs > juce::Time::getMillisecondCounterHiRes())
        return false;
    // A save that waits on the question about the file at its target has written nothing: a
    // script that ends there has not saved.
    if (processor->otherVersionAtTarget())
        failed.push_back ("save: nothing was saved, since the question '" + editor->promptText().toStdString()
                          + "' is up and no line answered it");
    return true;
}

// Takes the first word and tries the commands of the window and the editor in turn. A known word
// with the wrong number of tokens, such as "drag" with three, is not refused here but falls
// through to the processor's commands at the end.
bool StandaloneApp::runScriptLine (const std::string& line, std::string& error)
{
    // Every word reaches JUCE's text classes, which read past the end of a broken UTF-8 sequence.
    if (! velmora::is_valid_utf8 (line))
    {
        error = "the line is not UTF-8 text";
        return false;
    }
    const auto blank = line.find (' ');
    const auto word = line.substr (0, blank);
    // For "key s ctrl" the word is "key", rest is "s ctrl" and the tokens are "s" and "ctrl". A
    // line without a blank is all word, with an empty rest and no tokens.
    const auto rest = blank == std::string::npos ? std::string() : trimmedText (std::string_view (line).substr (blank + 1));
    const auto tokens = scriptRestTokens (rest);

    if (word == "key")
    {
        const auto code = tokens.empty() ? std::nullopt : keyCodeOf (tokens[0]);
        if (! code)
        {
            error = "the key '" + (tokens.empty() ? std::string() : tokens[0]) + "' is not known";
            return false;
        }
        // Modifiers add up in any order, and a word that is none of the three adds nothing.
        int modifiers = 0;
        for (std::size_t i = 1; i < tokens.size(); ++i)
            modifiers |= tokens[i] == "shift" ? juce::ModifierKeys::shiftModifier
                       : tokens[i] == "ctrl"  ? juce::ModifierKeys::ctrlModifier
                       : tokens[i] == "alt"   ? juce::ModifierKeys::altModifier
                                              : 0;
        // The editor's answer is not looked at: a key it has no use for still counts as a line
        // that ran.
        editor->keyPressed (juce::KeyPress (*code, juce::ModifierKeys (modifiers), 0));
        return true;
    }
    if (word == "wait")
    {
        // Only the end time is set here; advanceScript holds back the next line until it has
        // passed. Text that is no number waits 0 ms, and "wait 90000" is held to 60000.
        const auto ms = wholeNumberOf (rest).value_or (0);
        waitUntilMs = juce::Time::getMillisecondCounterHiRes() + static_cast<double> (std::clamp (ms, 0LL, 60000LL));
        return true;
    }
    static const std::string listActions[] { "click", "rename", "time", "note", "touch" };
    if (word == "list" && tokens.size() >= 2 && std::find (std::begin (listActions), std::end (listActions), tokens[0]) != std::end (listActions))
        return listLine (tokens, rest, error);
    if (word == "rename")
        return renameLine (rest, error);
    if (word == "drag" && tokens.size() == 2)
        return dragLine (tokens, error);
    if (word == "tool")
    {
        // Any text other than "on" switches it off, an empty one included.
        processor->editorModel().set_click_adds_markers (rest == "on");
        return true;
    }
    if (word == "inactive")
    {
        window->sendDeactivate();
        return true;
    }
    if (word == "drag-range" && tokens.size() == 2)
        return dragRangeLine (tokens, error);
    // Only digits and points mean a click in the timeline; other text goes on to the commands
    // below. The test for empty is needed because an empty text has no wrong character either.
    if (word == "click" && ! rest.empty() && rest.find_first_not_of ("0123456789.") == std::string::npos)
        return clickLine (rest, error);
    if (word == "setting" && tokens.size() >= 2)
    {
        const auto key = juce::String::fromUTF8 (tokens[0].c_str());
        // The value is everything after the key, so it may contain blanks.
        const auto value = trimmedText (std::string_view (rest).substr (tokens[0].size()));
        if (editor->applySetting (key, juce::String::fromUTF8 (value.c_str())))
            return true;
        const auto& box = editor->settingsBox();
        // A key with neither a field nor a toggle in the settings box is unknown; otherwise the
        // value was what was refused.
        error = box.fieldFor (key) == nullptr && box.toggleFor (key) == nullptr ? "'" + tokens[0] + "' is not a setting"
                                                                                : "the setting " + tokens[0] + " does not take '" + value + "'";
        return false;
    }
    if (word == "save")
    {
        // The line passes once the save is asked for. The following lines wait for it through
        // busy, and advanceScript reports at the end a save still held up by a question.
        editor->save();
        return true;
    }
    if (word == "close")
    {
        askToLeave();
        return true;
    }
    if (word == "answer")
    {
        if (editor->answerPrompt (juce::String::fromUTF8 (rest.c_str())))
            return true;
        error = "no question with a button '" + rest + "' is up (the question: '" + editor->promptText().toStdString() + "')";
        return false;
    }
    // A target alone expects an empty text: an empty list, say.
    if (word == "expect" && ! tokens.empty())
        return expect (tokens, trimmedText (std::string_view (rest).substr (tokens[0].size())), error);
    // The namespace is needed: the bare name would find this member function and not the free one.
    // The whole line is passed on, since that function splits it itself.
    return vm_app::runScriptLine (*processor, line, error);
}

} // namespace vm_app
