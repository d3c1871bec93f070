/*
 * Supplies the user-facing texts of the MIDI profiles and finds a profile back from its key or
 * label. Both directions rest on midi_profile_name, so a changed key is recognised in its new form
 * only.
 */
#include "core/export/midi_profile.h"

namespace velmora
{

MidiProfileName midi_profile_name (MidiProfile profile)
{
    // Any value but generic gets the REAPER texts, so a new enumerator needs a branch here and an
    // entry in the list of parse_midi_profile.
    if (profile == MidiProfile::generic)
        return { "Other DAW (generic)", "generic",
                 "In another DAW, bring the file in so that its tempo map is taken, best into a new project (it replaces the tempo map "
                 "that is there): Cubase, switch off \"Ignore Master Track Events on Merge\" and switch on \"Import Markers\" "
                 "(Preferences > MIDI > MIDI File), then import it; Logic, open it with File > Open as a new project; Live, drag it "
                 "onto a MIDI track in Arrangement view and accept the tempo prompt (Live may read the time signatures as 4/4 and "
                 "leave the markers out); Studio One, drop it on the Tempo Track; Pro Tools, File > Import > MIDI with \"Import Tempo "
                 "Map From MIDI File\" (markers only into a session without markers); FL Studio takes the time signatures only." };
    return { "REAPER", "reaper",
             "In REAPER: drag the file into a new, empty project and tick \"Import MIDI tempo map to project tempo map\" and "
             "\"Import ... MIDI markers/cues as project markers\"." };
}

std::optional<MidiProfile> parse_midi_profile (std::string_view text)
{
    for (const MidiProfile profile : { MidiProfile::reaper, MidiProfile::generic })
    {
        const MidiProfileName name = midi_profile_name (profile);
        // Case counts: "reaper" matches as the key and "REAPER" as the label, but "Reaper" gives
        // none.
        if (text == name.key || text == name.label)
            return profile;
    }
    return std::nullopt;
}

} // namespace velmora
