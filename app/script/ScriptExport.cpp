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

// Rows write straight into the processor's settings and tell nobody; exportLine() tells the
// listeners once the row has succeeded.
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
    // Each word that the table of rows sends to onOff must be listed here, since onOff uses the
    // member pointer without testing it for null. "timecode" and "ltc" are two words for the same
    // switch.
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
    // switchOf() picks the member and .* applies it to the settings, so one row function serves
    // all the switches: "export bars on" sets the bars member.
    choices (call).*switchOf (call.words.word2) = scriptOn (call.words.rest2);
    return true;
}

bool format (ScriptCall& call)
{
    const auto& word = call.words.rest2;
    // "cue" and "magicq" are the words looked for; anything else, an empty word included, chooses
    // the REAPER format.
    choices (call).markersFormat = word == "cue"      ? velmora::markers_format_cue_list
                                   : word == "magicq" ? velmora::markers_format_magicq
                                                      : velmora::markers_format_reaper;
    return true;
}

bool separator (ScriptCall& call)
{
    // Only "semicolon" gives ';', and other words give the comma.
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
    // Going through u8string makes the path read the bytes as UTF-8. Built from the plain string,
    // it would use the platform's narrow encoding, which on Windows can garble a folder name with
    // accents.
    choices (call).folder = std::filesystem::path (std::u8string (text.begin(), text.end()));
    return true;
}

bool profile (ScriptCall& call)
{
    const auto& word = call.words.rest2;
    // Unlike the format, an unknown profile is refused, and before the setting is written, so the
    // earlier profile stays.
    if (word != "reaper" && word != "generic")
        return call.refuse ("the MIDI profile is reaper or generic");
    choices (call).midiProfile = word == "reaper" ? velmora::MidiProfile::reaper : velmora::MidiProfile::generic;
    return true;
}

/** The number choices, read by the number rule: the WAV rate and depth of both WAV kinds, the
    LTC pre-roll and level, and the click levels. */
bool numberChoice (ScriptCall& call)
{
    using S = velmora::ExportSettings;
    // These four share one range, 0 to 1, so they are kept as a list of members and clamped in one
    // place below.
    static constexpr std::array<std::pair<std::string_view, double S::*>, 4> clickLevels { {
        { "beat-level", &S::clickBeat }, { "bar-level", &S::clickBar },
        { "marker-level", &S::clickMarker }, { "song-level", &S::clickSong },
    } };
    auto& c = choices (call);
    const auto& word = call.words.word2;
    // The lambda holds references to locals, which is sound because withNumber() calls it before
    // returning. With a word that is not a number it is not called, and no setting changes.
    return call.withNumber (call.words.rest2, [&] (double value)
    {
        // Values are fitted rather than refused. Only exactly 44100 gives that rate, so 96000
        // becomes 48000; only 24 gives 24 bits, others 16. A pre-roll of 700 is cut to 600, and a
        // level of 6 to 0. Rate and bits are written to the LTC and the click settings together,
        // so the two stay equal.
        if (word == "rate")
            c.ltcRate = c.clickRate = value == 44100.0 ? 44100u : 48000u;
        else if (word == "bits")
            c.ltcBits = c.clickBits = static_cast<std::uint16_t> (value == 24.0 ? 24 : 16);
        else if (word == "preroll")
            c.ltcPreroll = std::clamp (value, 0.0, 600.0);
        else if (word == "level")
            c.ltcLevel = std::clamp (value, -60.0, 0.0);
        // This loop also runs after the four words above, but it compares whole words, so "level"
        // matches none of these names.
        for (const auto& [name, member] : clickLevels)
            if (name == word)
                c.*member = std::clamp (value, 0.0, 1.0);
    });
}

bool cancel (ScriptCall& call)
{
    call.processor.cancelExport();
    return true;
}

bool run (ScriptCall& call)
{
    // False means that replacing was not agreed to. The row is true once the export has been asked
    // for; how it ends is not part of the reply.
    call.processor.startExport (false);
    return true;
}

bool replace (ScriptCall& call)
{
    // Passing true agrees to replacing files, so it is accepted only while the question is up.
    // Otherwise a stray "export replace" would start an export with that consent already given.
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

// The words sent to onOff and numberChoice are looked up again inside those functions, so a new
// one has to be added in both places.
constexpr ScriptRow rows[] {
    { "show", show },            { "hide", show },           { "markers", onOff },       { "bars", onOff },
    { "hits", onOff },           { "midi", onOff },          { "sections", onOff },      { "midi-markers", onOff },
    { "format", format },        { "separator", separator }, { "numbers", numbers },     { "bom", onOff },
    { "folder", folder },        { "timecode", onOff },      { "ltc", onOff },           { "click", onOff },
    { "profile", profile },      { "stereo", onOff },        { "with-song", onOff },     { "marker-clicks", onOff },
    { "rate", numberChoice },    { "bits", numberChoice },   { "preroll", numberChoice }, { "level", numberChoice },
    { "beat-level", numberChoice }, { "bar-level", numberChoice }, { "marker-level", numberChoice },
    { "song-level", numberChoice }, { "cancel", cancel },      { "run", run },             { "replace", replace },
    { "keep", keep },
};

} // namespace

bool exportLine (ScriptCall& call)
{
    // Telling the listeners here serves all the rows; a refused line tells nobody.
    if (! runScriptRow (call, call.words.word2, rows))
        return false;
    call.processor.tellListeners();
    return true;
}

} // namespace vm_app
