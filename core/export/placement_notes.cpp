/*
 * Composes the placement advice as one paragraph, sentence by sentence, from the export settings.
 * placement_notes first settles where the song lies and how long the pre-roll is, then passes
 * these figures to the helpers, so that the sentences agree on the same times. The order is fixed:
 * REAPER import, timecode, click track, midnight warning, MIDI import, marker format. Helpers
 * return text or append to it, and no state outlives a call.
 */
#include "core/export/placement_notes.h"

#include "core/export/magicq_csv.h"
#include "core/numbers/reference_numbers.h"
#include "core/time/frame_rate.h"

#include <algorithm>

namespace velmora
{
namespace
{

// Half of the last decimal that short_seconds_text shows; smaller differences count as none.
constexpr double tolerance = 0.0005;

void add (std::string& text, const std::string& sentence)
{
    if (! text.empty())
        text += ' ';
    text += sentence;
}

// Takes the figures worked out in placement_notes: R for REAPER files among the chosen ones, D for
// REAPER or MIDI files, H for the song's place, P for the pre-roll (never negative) and S for the
// stereo file.
std::string timecode_sentences (const ExportSettings& settings, bool R, bool D, double H, double P, bool S)
{
    std::string text;
    // Only here is the click track covered along with the timecode; click_said in placement_notes
    // repeats this condition and must change with it, or the click advice appears twice or not at
    // all.
    if (! S && P == 0.0)
    {
        add (text, settings.click ? "The timecode file and the click track start with the song: put each " + at_time_text (H)
                                        + ", or start the files together."
                                  : "The timecode file starts with the song: put it " + at_time_text (H)
                                        + ", or start the two together.");
        return text;
    }
    std::string sentence = S ? "The timecode file holds the song (left) and the timecode (right): play it in place of the song"
                             : "The timecode file";
    if (P > 0.0)
        sentence += S ? ", " + short_seconds_text (P) + " early (its pre-roll)"
                      : " begins with " + short_seconds_text (P) + " of pre-roll: start it " + short_seconds_text (P) + " before the song";
    // With the song at 10 s and a pre-roll of 4 s, the file goes to 6.0 s. Without files that fix
    // a place, H equals P and the remark appears only for a pre-roll.
    if (H - P >= -tolerance && (P > 0.0 || D))
        sentence += " (in a DAW, put it " + at_time_text (H - P) + (S ? "" : " and the song " + at_time_text (H)) + ")";
    add (text, sentence + ".");
    // Reached only when D is true, since otherwise H - P is 0; so without R it must be the MIDI
    // file that places the song. A song at 2 s with a pre-roll of 5 s gets this sentence.
    if (H - P < -tolerance)
        add (text, std::string (R && settings.midi ? "The REAPER and MIDI files put" : R ? "The REAPER files put" : "The MIDI file puts")
                       + " the song " + at_time_text (H)
                       + ", leaving no room for the pre-roll: play the timecode from a player of its own, or set no pre-roll.");
    return text;
}

std::string marker_sentence (const ExportSettings& settings)
{
    if (settings.markersFormat == markers_format_cue_list)
        return "The cue list is a plain table for a spreadsheet; REAPER does not read it.";
    // Whatever is neither the cue list nor the REAPER form is treated as MagicQ, so a further
    // format needs its own check above this one.
    if (settings.markersFormat != markers_format_reaper)
    {
        const std::string rate = frame_rate_name (settings.timecode.rate);
        if (is_magicq_rate (settings.timecode.rate))
            return "MagicQ: set the cue stack to external timecode first, and match the frame rate (now " + rate
                   + ") to the console's Timecode Frame Type.";
        return "MagicQ's Timecode Frame Type is EBU 25, SMPTE30, NTSC30 or Film 24; this file is at " + rate
               + ". Choose the same rate here under Timecode, and set the cue stack to external timecode first.";
    }
    if (settings.markerNumbers == marker_numbers_time)
        return "Markers numbered 1, 2, 3 share their numbers with the bar markers: REAPER gives one of the two another number "
               "where both files go into one project.";
    return "";
}

} // namespace

std::string short_seconds_text (double seconds)
{
    std::string text = py_fixed (seconds, 3);
    // Stops at the digit after the point, so "10.000" becomes "10.0". The size check keeps the
    // index of the last but one character valid.
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.')
        text.pop_back();
    return text + " s";
}

std::string at_time_text (double seconds)
{
    return seconds < tolerance ? "at the start of the project" : "at " + short_seconds_text (seconds);
}

std::string placement_notes (const ExportSettings& settings, double mapOffset)
{
    // A cue list or MagicQ file does not count as a REAPER file, and a format left selected while
    // markers are off has no effect.
    const bool R = (settings.markers && settings.markersFormat == markers_format_reaper) || settings.bars || settings.hits;
    const bool D = R || settings.midi;
    const double X = settings.projectOffset.value_or (mapOffset);
    const double P = settings.ltc ? std::max (settings.ltcPreroll, 0.0) : 0.0;
    const bool S = settings.ltc && settings.ltcStereo;
    // Project files put the song at its offset, but not before the project's start. Without them
    // only the pre-roll counts: the timecode file lies at 0 and the song follows P seconds later.
    const double H = D ? std::max (X, 0.0) : P;

    std::string text;
    if (R)
        add (text, "In REAPER: View > Region/Marker Manager > Options > \"Import regions/markers from file\" (the merge entry). "
                   "Put the song " + at_time_text (H) + " first.");
    if (settings.ltc)
        add (text, timecode_sentences (settings, R, D, H, P, S));
    const bool click_said = settings.ltc && ! S && P == 0.0;
    if (settings.click && ! click_said)
        add (text, "The click track starts with the song: put it " + at_time_text (H) + ", or start the two together"
                       + (S && P > 0.0 ? " (" + short_seconds_text (P) + " after the timecode file)" : "") + ".");
    if (settings.ltc)
    {
        // The settings are read-only, so the offset is added to a copy.
        TimecodeSettings shifted = settings.timecode;
        shifted.offset += X;
        const double T = static_cast<double> (start_timecode (shifted).to_frames (shifted.rate)) / frame_rate_fps (shifted.rate);
        // Compares the pre-roll with the start timecode in seconds: a start of 5 s and a pre-roll
        // of 10 s would begin at 23:59:55.
        if (P > 0.0 && T >= 0.0 && P > T)
            add (text, "The pre-roll begins before 00:00:00:00 and runs through midnight: a start of 01:00:00:00 keeps clear of that.");
    }
    if (settings.midi)
    {
        if (settings.midiProfile == MidiProfile::generic)
            add (text, "The MIDI file: hover \"Other DAW\" for the steps in Cubase, Logic, Live and others.");
        else
            add (text, std::string (text.empty() ? "In REAPER, the MIDI file: " : "The MIDI file: ")
                           + "drag it into a new, empty project and tick \"Import MIDI tempo map to project tempo map\""
                           + (settings.markersInMidi ? " and \"Import ... MIDI markers/cues as project markers\"" : "") + ".");
    }
    if (settings.markers)
        if (const std::string sentence = marker_sentence (settings); ! sentence.empty())
            add (text, sentence);
    return text;
}

} // namespace velmora
