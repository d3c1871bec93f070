// The text command interface's "auto" group: the automatic-markers panel, its choices and
// adding its markers.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include <array>

namespace vm_app
{

namespace
{

// The reference reaches the processor's own form, so a write counts at once. A row that edits it
// ends in chosen(), or the preview and the panel would stay on the earlier choice.
velmora::AutoMarkerForm& form (ScriptCall& call)
{
    return call.processor.autoMarkerForm();
}

/** After a choice: the preview follows it and the panel shows it. */
bool chosen (ScriptCall& call)
{
    // The preview is refreshed before the listeners are told, so that one that reads it on being
    // told finds the preview of the new choice.
    call.processor.refreshAutoMarkerPreview();
    call.processor.tellListeners();
    return true;
}

/** The place of word among the words, else the fallback. */
template <std::size_t n>
std::int32_t pick (std::string_view word, const std::array<std::string_view, n>& words, std::int32_t fallback)
{
    // The index found is the number stored in the form, so the order of a caller's words is part
    // of the form's meaning: with source's list, "cues" gives 3.
    for (std::size_t i = 0; i < n; ++i)
        if (words[i] == word)
            return static_cast<std::int32_t> (i);
    return fallback;
}

bool show (ScriptCall& call)
{
    // The rows "show" and "hide" both lead here, and the second word tells them apart.
    call.processor.showAutoMarkers (call.words.word2 == "show");
    return true;
}

bool add (ScriptCall& call)
{
    // The panel is opened before the adding is tried, so it is up even when addAutoMarkers()
    // refuses.
    call.processor.showAutoMarkers (true);
    return call.operation (call.processor.addAutoMarkers());
}

bool cues (ScriptCall& call)
{
    const auto tokens = scriptTokens (call.words.rest2);
    if (tokens.size() != 2 || (tokens[1] != "on" && tokens[1] != "off"))
        return call.refuse ("say which kind of cue and on or off: auto cues sections|fills|hits|vocals on|off");
    auto& f = form (call);
    // The pairs point into this call's form, so the list is built anew on each call and cannot be
    // static like the word lists below.
    const std::array<std::pair<std::string_view, bool*>, 4> kinds {
        { { "sections", &f.sections }, { "fills", &f.fills }, { "hits", &f.hits }, { "vocals", &f.vocals } }
    };
    for (const auto& [kind, flag] : kinds)
        if (tokens[0] == kind)
        {
            *flag = scriptOn (tokens[1]);
            return chosen (call);
        }
    return call.refuse ("'" + tokens[0] + "' is not a kind of cue (sections, fills, hits, vocals)");
}

bool source (ScriptCall& call)
{
    static constexpr std::array<std::string_view, 4> kinds { "", "bars", "sections", "cues" };
    // The empty word holds place 0, so "auto source" alone stores 0, as does a word that is not
    // listed; "bars" stores 1.
    form (call).kind = pick (call.words.rest2, kinds, 0);
    return chosen (call);
}

bool density (ScriptCall& call)
{
    static constexpr std::array<std::string_view, 3> densities { "few", "normal", "many" };
    // Here 0 means "few", so the fallback is -1, which no word can give. An unknown word is
    // refused before the form is touched.
    const auto chosenDensity = pick (call.words.rest2, densities, -1);
    if (chosenDensity < 0)
        return call.refuse ("the density is few, normal or many");
    form (call).density = chosenDensity;
    return chosen (call);
}

bool range (ScriptCall& call)
{
    static constexpr std::array<std::string_view, 3> ranges { "", "section", "selection" };
    form (call).range = pick (call.words.rest2, ranges, 0);
    return chosen (call);
}

bool runs (ScriptCall& call)
{
    form (call).runs = call.words.rest2 == "hits" ? 1 : 0;
    return chosen (call);
}

bool every (ScriptCall& call)
{
    const auto bars = call.whole (call.words.rest2);
    if (! bars.has_value())
        return false;
    // At least one bar: 0 or -3 becomes 1, while 4 stays 4.
    form (call).every = *bars < 2 ? 1 : *bars;
    return chosen (call);
}

bool changes (ScriptCall& call)
{
    form (call).signatureChangesOnly = scriptOn (call.words.rest2);
    return chosen (call);
}

bool pattern (ScriptCall& call)
{
    form (call).pattern = call.words.rest2;
    return chosen (call);
}

bool colour (ScriptCall& call)
{
    auto& f = form (call);
    const auto& word = call.words.rest2;
    // Two words are reserved, "source" for 2 and "none" for 0. Any other text gives 1 and is
    // itself the colour: "auto colour red" stores 1 and "red". In the reserved cases the colour is
    // emptied, so no earlier one lingers.
    f.colouring = word == "source" ? 2 : word == "none" ? 0 : 1;
    f.colour = f.colouring == 1 ? std::optional<std::string> (word) : std::nullopt;
    return chosen (call);
}

bool near (ScriptCall& call)
{
    auto& f = form (call);
    if (call.words.rest2 == "off")
    {
        // Only the switch is cleared; nearSeconds keeps its last value.
        f.skipNear = false;
        return chosen (call);
    }
    // Read first, so that a word that is not a number changes nothing.
    const auto milliseconds = call.number (call.words.rest2);
    if (! milliseconds.has_value())
        return false;
    f.skipNear = true;
    // The line gives milliseconds and the form holds seconds: 250 is stored as 0.25.
    f.nearSeconds = *milliseconds / 1000.0;
    return chosen (call);
}

bool preview (ScriptCall& call)
{
    // The switch is set first, because the refresh in chosen() comes after it and has to meet the
    // new state.
    call.processor.setAutoMarkerPreviewOn (scriptOn (call.words.rest2));
    return chosen (call);
}

constexpr ScriptRow rows[] {
    { "show", show },       { "hide", show },     { "add", add },         { "cues", cues },
    { "source", source },   { "density", density }, { "range", range },   { "runs", runs },
    { "every", every },     { "changes", changes }, { "pattern", pattern }, { "colour", colour },
    { "near", near },       { "preview", preview },
};

} // namespace

bool autoLine (ScriptCall& call)
{
    return runScriptRow (call, call.words.word2, rows);
}

} // namespace vm_app
