/*
 * Checks the advice on where to place exported files, whole paragraph by whole paragraph. Each
 * table case starts from default ExportSettings, changes a few of them in a function, and hands
 * the result with a map offset to placement_notes, whose text must match to the last character.
 * The settings decide which sentences appear; the offset and the pre-roll supply the seconds in
 * them. A second test covers the two small functions that turn seconds into text, with their
 * rounding and their wording at zero.
 */
#include "core/export/placement_notes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using velmora::ExportSettings;

constexpr int fps_df = 2, fps_50 = 5;

// Stops just before the place, so that a case can add its own, such as "at 10.0 s first." or "at
// the start of the project first."
const std::string reaper_import = "In REAPER: View > Region/Marker Manager > Options > \"Import regions/markers from file\" (the merge "
                                  "entry). Put the song ";

TEST (PlacementNotes, SayWhereEachFileGoes)
{
    // map_offset is in seconds and gives way to the projectOffset setting: with 3.0 here and 12.5
    // there, the note says 12.5 s.
    struct Case { const char* name; std::function<void (ExportSettings&)> change; double map_offset; std::string paragraph; };
    // Markers are on in default settings, so the cases about other files turn them off; otherwise
    // the REAPER import sentence would open their paragraphs.
    const Case cases[] = {
        { "nothing chosen", [] (ExportSettings& s) { s.markers = false; }, 0.0, "" },
        { "timecode alone", [] (ExportSettings& s) { s.markers = false; s.ltc = true; }, 0.0,
          "The timecode file starts with the song: put it at the start of the project, or start the two together." },
        { "timecode and click", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.click = true; }, 0.0,
          "The timecode file and the click track start with the song: put each at the start of the project, or start the files "
          "together." },
        { "pre-roll with room in the DAW", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.ltcPreroll = 2.0; s.bars = true;
                                                                     // 10.0 - 2.0 = 8.0: the timecode file fits before
                                                                     // the song in the same project, and the note gives
                                                                     // both positions.
                                                                     s.timecode.offset = 3600.0; }, 10.0,
          reaper_import + "at 10.0 s first. The timecode file begins with 2.0 s of pre-roll: start it 2.0 s before the song (in a DAW, "
                          "put it at 8.0 s and the song at 10.0 s)." },
        { "pre-roll without room", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.ltcPreroll = 2.0; s.bars = true;
                                                             // 1.0 - 2.0 is below zero, so no project position is
                                                             // left for the timecode file and the advice changes
                                                             // to a separate player. With markersInMidi off, the
                                                             // MIDI sentence names the tempo map option alone.
                                                             s.midi = true; s.markersInMidi = false; s.timecode.offset = 3600.0; }, 1.0,
          reaper_import + "at 1.0 s first. The timecode file begins with 2.0 s of pre-roll: start it 2.0 s before the song. The REAPER "
                          "and MIDI files put the song at 1.0 s, leaving no room for the pre-roll: play the timecode from a player of "
                          "its own, or set no pre-roll. The MIDI file: drag it into a new, empty project and tick \"Import MIDI tempo "
                          "map to project tempo map\"." },
        { "pre-roll through midnight", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.ltcPreroll = 5.0;
                                                                 // 3.0 - 5.0 = -2.0: the first two seconds of
                                                                 // timecode fall before 00:00:00:00, which brings in
                                                                 // the midnight sentence. No REAPER or MIDI file
                                                                 // fixes the song's place here, so the timecode file
                                                                 // takes the project start and the song moves to 5.0
                                                                 // s.
                                                                 s.timecode.offset = 3.0; }, 0.0,
          "The timecode file begins with 5.0 s of pre-roll: start it 5.0 s before the song (in a DAW, put it at the start of the "
          "project and the song at 5.0 s). The pre-roll begins before 00:00:00:00 and runs through midnight: a start of 01:00:00:00 "
          "keeps clear of that." },
        { "pre-roll after an hour", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.ltcPreroll = 5.0;
                                                              // The same pre-roll, but 3600 - 5 = 3595 s, or
                                                              // 00:59:55, stays after midnight, so the last
                                                              // sentence goes.
                                                              s.timecode.offset = 3600.0; }, 0.0,
          "The timecode file begins with 5.0 s of pre-roll: start it 5.0 s before the song (in a DAW, put it at the start of the "
          "project and the song at 5.0 s)." },
        { "stereo with click", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.ltcStereo = true; s.ltcPreroll = 2.0;
                                                         // The song inside the stereo file starts after 2.0 s
                                                         // of pre-roll, so a click track that starts with the
                                                         // song belongs at 2.0 s, not at the project start.
                                                         s.click = true; s.timecode.offset = 3600.0; }, 0.0,
          "The timecode file holds the song (left) and the timecode (right): play it in place of the song, 2.0 s early (its pre-roll) "
          "(in a DAW, put it at the start of the project). The click track starts with the song: put it at 2.0 s, or start the two "
          "together (2.0 s after the timecode file)." },
        { "stereo without a pre-roll", [] (ExportSettings& s) { s.markers = false; s.ltc = true; s.ltcStereo = true; }, 0.0,
          "The timecode file holds the song (left) and the timecode (right): play it in place of the song." },
        { "MIDI alone", [] (ExportSettings& s) { s.markers = false; s.midi = true; }, 0.0,
          "In REAPER, the MIDI file: drag it into a new, empty project and tick \"Import MIDI tempo map to project tempo map\" and "
          "\"Import ... MIDI markers/cues as project markers\"." },
        { "MIDI for another DAW", [] (ExportSettings& s) { s.markers = false; s.midi = true; s.midiProfile = velmora::MidiProfile::generic; },
          0.0, "The MIDI file: hover \"Other DAW\" for the steps in Cubase, Logic, Live and others." },
        { "REAPER markers at the given offset", [] (ExportSettings& s) { s.projectOffset = 12.5; s.markerNumbers = 1; }, 3.0,
          reaper_import + "at 12.5 s first. Markers numbered 1, 2, 3 share their numbers with the bar markers: REAPER gives one of the "
                          "two another number where both files go into one project." },
        { "a negative offset is the start", [] (ExportSettings& s) { s.hits = true; s.markers = false; }, -4.0,
          reaper_import + "at the start of the project first." },
        { "cue list", [] (ExportSettings& s) { s.markersFormat = 1; }, 0.0,
          "The cue list is a plain table for a spreadsheet; REAPER does not read it." },
        { "MagicQ at 29.97 DF", [] (ExportSettings& s) { s.markersFormat = 2; s.timecode.rate = fps_df; }, 0.0,
          "MagicQ: set the cue stack to external timecode first, and match the frame rate (now 29.97 fps DF) to the console's "
          "Timecode Frame Type." },
        { "MagicQ at 50 fps", [] (ExportSettings& s) { s.markersFormat = 2; s.timecode.rate = fps_50; }, 0.0,
          "MagicQ's Timecode Frame Type is EBU 25, SMPTE30, NTSC30 or Film 24; this file is at 50 fps. Choose the same rate here under "
          "Timecode, and set the cue stack to external timecode first." },
    };
    for (const auto& c : cases)
    {
        // Fresh settings for each case, so that no change carries over to the next one.
        ExportSettings settings;
        c.change (settings);
        EXPECT_EQ (velmora::placement_notes (settings, c.map_offset), c.paragraph) << c.name;
    }
}

TEST (PlacementNotes, SecondsTexts)
{
    struct Case { double seconds; const char* text; };
    // At most three decimals, with trailing zeros dropped but one digit kept after the dot: 2.0
    // stays "2.0 s" and 0.125 keeps all three. 1.2345 gives 1.234 because the nearest double lies
    // just below the half.
    const Case cases[] = { { 2.5, "2.5 s" }, { 2.0, "2.0 s" }, { 0.125, "0.125 s" }, { 10.0, "10.0 s" }, { 0.0, "0.0 s" }, { 1.2345, "1.234 s" } };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::short_seconds_text (c.seconds), c.text) << c.seconds;
    // The wording follows the rounded value: 0.0004 rounds to 0.000 and reads as the start, while
    // 0.0005 rounds up to 0.001 and is named as a time.
    EXPECT_EQ (velmora::at_time_text (0.0004), "at the start of the project");
    EXPECT_EQ (velmora::at_time_text (0.0005), "at 0.001 s");
}

} // namespace
