// The UI script runner: each line presses a key, works on the marker list, saves, closes,
// waits or checks a fact; any other line goes to the processor's text commands.

#include "standalone/StandaloneApp.h"

#include "app/editor/EditorComponent.h"
#include "app/script/ScriptLine.h"
#include "app/script/ScriptWords.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vm_app
{

namespace
{

std::string trimmed (std::string_view text)
{
    return splitScriptLine (text).line;
}

/** The rest cut at every blank: two blanks in a row give an empty token. */
std::vector<std::string> tokensOf (const std::string& rest)
{
    std::vector<std::string> tokens;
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

/** A whole number that is the whole text; none for other text or one too long to hold. */
std::optional<long long> wholeOf (const std::string& text)
{
    long long value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, fault] = std::from_chars (text.data(), end, value);
    if (text.empty() || fault != std::errc() || at != end)
        return std::nullopt;
    return value;
}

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
    if (name.size() == 1)
        return static_cast<int> (juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (name[0])));
    return std::nullopt;
}

std::string yesNo (bool value)
{
    return value ? "yes" : "no";
}

} // namespace

bool StandaloneApp::busy (bool savingAllowed, bool exportingAllowed) const
{
    // An open that a line started is busy too: the next line must see the song it opened.
    return (processor->isSaving() && ! savingAllowed) || (processor->exportState().running && ! exportingAllowed)
        || processor->runningSearch() != nullptr || processor->reanalysing() || processor->opening();
}

void StandaloneApp::recordPrompt()
{
    editor->refresh();
    if (! editor->isPromptShowing())
        return;
    const auto id = editor->promptText().toStdString();
    if (std::find (prompts.begin(), prompts.end(), id) == prompts.end())
        prompts.push_back (id);
}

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
        const auto toRun = savingPrefix || exportingPrefix ? trimmed (std::string_view (line).substr (line.find (':') + 1)) : line;
        ++nextLine;
        recordPrompt();
        std::string error;
        if (! runScriptLine (toRun, error))
            failed.push_back (toRun + ": " + error);
        recordPrompt();
    }
    return ! busy (false, false) && waitUntilMs <= juce::Time::getMillisecondCounterHiRes();
}

bool StandaloneApp::runScriptLine (const std::string& line, std::string& error)
{
    const auto blank = line.find (' ');
    const auto word = line.substr (0, blank);
    const auto rest = blank == std::string::npos ? std::string() : trimmed (std::string_view (line).substr (blank + 1));
    const auto tokens = tokensOf (rest);

    if (word == "key")
    {
        const auto code = tokens.empty() ? std::nullopt : keyCodeOf (tokens[0]);
        if (! code)
        {
            error = "the key '" + (tokens.empty() ? std::string() : tokens[0]) + "' is not known";
            return false;
        }
        int modifiers = 0;
        for (std::size_t i = 1; i < tokens.size(); ++i)
            modifiers |= tokens[i] == "shift" ? juce::ModifierKeys::shiftModifier
                       : tokens[i] == "ctrl"  ? juce::ModifierKeys::ctrlModifier
                       : tokens[i] == "alt"   ? juce::ModifierKeys::altModifier
                                              : 0;
        editor->keyPressed (juce::KeyPress (*code, juce::ModifierKeys (modifiers), 0));
        return true;
    }
    if (word == "wait")
    {
        const auto ms = wholeOf (rest).value_or (0);
        waitUntilMs = juce::Time::getMillisecondCounterHiRes() + static_cast<double> (std::clamp (ms, 0LL, 60000LL));
        return true;
    }
    static const std::string listActions[] { "click", "rename", "time", "note" };
    if (word == "list" && tokens.size() >= 2 && std::find (std::begin (listActions), std::end (listActions), tokens[0]) != std::end (listActions))
        return listLine (tokens, rest, error);
    if (word == "tool")
    {
        processor->editorModel().set_click_adds_markers (rest == "on");
        return true;
    }
    if (word == "inactive")
    {
        window->sendDeactivate();
        return true;
    }
    if (word == "save")
    {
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
    if (word == "expect" && tokens.size() >= 2)
        return expect (tokens, trimmed (std::string_view (rest).substr (tokens[0].size())), error);
    return vm_app::runScriptLine (*processor, line, error);
}

bool StandaloneApp::listLine (const std::vector<std::string>& tokens, const std::string& rest, std::string& error)
{
    processor->setListShown (true);
    auto& list = processor->markerListModel();
    const auto row = wholeOf (tokens[1]);
    if (! row || *row < 1 || static_cast<std::size_t> (*row) > list.visible.size())
    {
        error = "the list shows no row " + tokens[1];
        return false;
    }
    const auto position = static_cast<std::size_t> (*row - 1);
    const auto& action = tokens[0];
    if (action == "click")
    {
        bool shift = false;
        bool ctrl = false;
        for (std::size_t i = 2; i < tokens.size(); ++i)
        {
            shift = shift || tokens[i] == "shift";
            ctrl = ctrl || tokens[i] == "ctrl";
        }
        const auto time = list.rows[list.visible[position]].t;
        const auto ids = list.click_row (position, shift, ctrl);
        processor->selectMarkers (ids, shift || ctrl ? std::nullopt : std::optional<double> (time));
        return true;
    }
    // The text is everything after the row number and the one blank after it.
    const auto textStart = tokens[0].size() + 1 + tokens[1].size() + 1;
    auto text = textStart <= rest.size() ? rest.substr (textStart) : std::string();
    std::optional<velmora::Command> command;
    if (action == "rename")
        command = list.rename_command (position, trimmed (text));
    else if (action == "note")
        command = list.note_command (position, trimmed (text));
    else
    {
        const bool snap = text.ends_with (" snap");
        if (snap)
            text.resize (text.size() - 5);
        auto& model = processor->editorModel();
        auto typed = list.time_command (position, trimmed (text), [&model, snap] (double t) {
            return snap ? model.snap (t, false).time : t;
        });
        if (! typed.command)
        {
            // The row's own time typed again changes nothing, which is no failure.
            error = typed.refusal;
            return typed.refusal.empty();
        }
        command = std::move (typed.command);
    }
    if (! command)
    {
        error = "that cell of the list cannot be edited";
        return false;
    }
    processor->run (*command, velmora::AddedAt::editor, false);
    return true;
}

bool StandaloneApp::expect (const std::vector<std::string>& tokens, const std::string& wanted, std::string& error)
{
    const auto& target = tokens[0];
    const auto& map = processor->editHistory().current();
    const auto count = [] (std::size_t n) { return std::to_string (n); };
    std::string actual;
    if (target == "prompt")
        actual = editor->isPromptShowing() ? editor->promptText().toStdString() : "none";
    else if (target == "markers")
        actual = count (map ? map->cues.size() : 0);
    else if (target == "sections")
        actual = count (map ? map->sections.size() : 0);
    else if (target == "beats")
        actual = count (map ? map->beats->size() : 0);
    else if (target == "bars")
        actual = count (map ? map->bars->size() : 0);
    else if (target == "modified")
        actual = yesNo (processor->editHistory().is_modified());
    else if (target == "list")
        actual = count (processor->markerListModel().visible.size());
    else if (target == "selected")
        actual = count (processor->editorModel().selectedIds.size());
    else if (target == "suggested")
        actual = count (map ? static_cast<std::size_t> (std::count_if (map->cues.begin(), map->cues.end(), [] (const auto& cue) {
            return cue.src == "suggested"; })) : 0);
    else if (target == "exported")
        actual = count (processor->exportState().written.size());
    else if (target == "closed")
        actual = yesNo (closed);
    else if (target == "undo")
        actual = count (processor->editHistory().currentIndex);
    else if (target == "similar")
        actual = count (countSimilarMatches (processor->similarSession()));
    else if (target == "ticked")
        actual = count (processor->similarSession().ticked_count());
    else if (target == "show")
        actual = yesNo (processor->showMode());
    else if (target == "fullscreen")
        actual = window->isKioskFullScreen() ? "yes" : "no";
    else
    {
        error = "'" + target + "' cannot be expected";
        return false;
    }
    if (actual == wanted)
        return true;
    error = target + " is " + actual + ", not " + wanted;
    return false;
}

} // namespace vm_app
