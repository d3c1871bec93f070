// The text command interface's "export" group: the export choices, changed in memory only
// (the settings file is not written here), and running, stopping and answering an export.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include <algorithm>
#include <array>

namespace vm_app
{

namespace
{

velmora::ExportSettings& choices (ScriptCall& call)
{
    return call.processor.editableExportSettings();
}

bool show (ScriptCall& call)
{
    call.processor.showExport (call.words.word2 == "show");
    return true;
}

/** The on/off choices, by their word. */
bool velmora::ExportSettings::* switchOf (std::string_view word)
{
    using S = velmora::ExportSettings;
    static constexpr std::array<std::pair<std::string_view, bool S::*>, 13> switches { {
        { "markers", &S::markers },       { "bars", &S::bars },
        { "hits", &S::hits },             { "midi", &S::midi },
        { "sections", &S::sectionsWithMarkers }, { "midi-markers", &S::markersInMidi },
        { "bom", &S::bom },               { "timecode", &S::ltc },
        { "ltc", &S::ltc },               { "click", &S::click },
        { "stereo", &S::ltcStereo },      { "with-song", &S::clickWithSong },
        { "marker-clicks", &S::clickMarkers },
    } };
    for (const auto& [name, member] : switches)
        if (name == word)
            return member;
    return nullptr;
}

bool onOff (ScriptCall& call)
{
    choices (call).*switchOf (call.words.word2) = scriptOn (call.words.rest2);
    return true;
}

bool format (ScriptCall& call)
{
    const auto& word = call.words.rest2;
    choices (call).markersFormat = word == "cue"      ? velmora::markers_format_cue_list
                                   : word == "magicq" ? velmora::markers_format_magicq
                                                      : velmora::markers_format_reaper;
    return true;
}

bool separator (ScriptCall& call)
{
    choices (call).separator = call.words.rest2 == "semicolon" ? ';' : ',';
    return true;
}

bool numbers (ScriptCall& call)
{
    choices (call).markerNumbers = call.words.rest2 == "time" ? velmora::marker_numbers_time
                                                              : velmora::marker_numbers_own;
    return true;
}

bool folder (ScriptCall& call)
{
    const auto& text = call.words.rest2;
    choices (call).folder = std::filesystem::path (std::u8string (text.begin(), text.end()));
    return true;
}

bool profile (ScriptCall& call)
{
    const auto& word = call.words.rest2;
    if (word != "reaper" && word != "generic")
        return call.refuse ("the MIDI profile is reaper or generic");
    choices (call).midiProfile = word == "reaper" ? velmora::MidiProfile::reaper : velmora::MidiProfile::generic;
    return true;
}

/** The number choices: each reads its word by the number rule, then stores it. */
bool rate (ScriptCall& call)
{
    const auto value = call.number (call.words.rest2);
    if (! value.has_value())
        return false;
    const std::uint32_t hz = *value == 44100.0 ? 44100 : 48000;
    choices (call).ltcRate = hz;
    choices (call).clickRate = hz;
    return true;
}

bool bits (ScriptCall& call)
{
    const auto value = call.number (call.words.rest2);
    if (! value.has_value())
        return false;
    const std::uint16_t depth = *value == 24.0 ? 24 : 16;
    choices (call).ltcBits = depth;
    choices (call).clickBits = depth;
    return true;
}

bool preroll (ScriptCall& call)
{
    const auto value = call.number (call.words.rest2);
    if (! value.has_value())
        return false;
    choices (call).ltcPreroll = std::clamp (*value, 0.0, 600.0);
    return true;
}

bool level (ScriptCall& call)
{
    const auto value = call.number (call.words.rest2);
    if (! value.has_value())
        return false;
    choices (call).ltcLevel = std::clamp (*value, -60.0, 0.0);
    return true;
}

bool clickLevel (ScriptCall& call)
{
    using S = velmora::ExportSettings;
    static constexpr std::array<std::pair<std::string_view, double S::*>, 4> levels { {
        { "beat-level", &S::clickBeat }, { "bar-level", &S::clickBar },
        { "marker-level", &S::clickMarker }, { "song-level", &S::clickSong },
    } };
    const auto value = call.number (call.words.rest2);
    if (! value.has_value())
        return false;
    for (const auto& [name, member] : levels)
        if (name == call.words.word2)
            choices (call).*member = std::clamp (*value, 0.0, 1.0);
    return true;
}

bool cancel (ScriptCall& call)
{
    call.processor.cancelExport();
    return true;
}

bool run (ScriptCall& call)
{
    call.processor.startExport (false);
    return true;
}

bool replace (ScriptCall& call)
{
    if (! call.processor.exportState().replaceQuestion)
        return call.refuse ("no question about files that are there is up");
    call.processor.startExport (true);
    return true;
}

bool keep (ScriptCall& call)
{
    call.processor.dismissExportResult();
    return true;
}

constexpr ScriptRow rows[] {
    { "show", show },            { "hide", show },           { "markers", onOff },       { "bars", onOff },
    { "hits", onOff },           { "midi", onOff },          { "sections", onOff },      { "midi-markers", onOff },
    { "format", format },        { "separator", separator }, { "numbers", numbers },     { "bom", onOff },
    { "folder", folder },        { "timecode", onOff },      { "ltc", onOff },           { "click", onOff },
    { "profile", profile },      { "stereo", onOff },        { "with-song", onOff },     { "marker-clicks", onOff },
    { "rate", rate },            { "bits", bits },           { "preroll", preroll },     { "level", level },
    { "beat-level", clickLevel }, { "bar-level", clickLevel }, { "marker-level", clickLevel },
    { "song-level", clickLevel }, { "cancel", cancel },      { "run", run },             { "replace", replace },
    { "keep", keep },
};

} // namespace

bool exportLine (ScriptCall& call)
{
    if (! runScriptRow (call, call.words.word2, rows))
        return false;
    call.processor.tellListeners();
    return true;
}

} // namespace vm_app
