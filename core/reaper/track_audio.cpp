/*
 * Picks the track item whose audio file is to be analysed and explains the choice in a note. Each
 * item is either usable or counted under one reason for leaving it out. The usable ones go to
 * choose_item, which prefers the one under the playhead. The counts end up in the note in both
 * cases, with advice on what to do when nothing is usable.
 */
#include "core/reaper/apply_record.h"
#include "core/reaper/track_item.h"
#include "core/text/text_helpers.h"

#include <cmath>
#include <system_error>

namespace velmora
{
namespace
{

// With the error code form, a status that cannot be read gives false instead of throwing, so such
// a file counts as missing.
bool regular_file_there (const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::path (path), error);
}

// Tallies of the items that cannot be used, and the sentence made from them. The sentence starts
// with a space so it can be appended directly to a note, and is empty when nothing was left out.
struct LeftOut
{
    std::size_t empty = 0;
    std::size_t midi = 0;
    std::size_t backwards = 0;
    std::size_t missing = 0;
    std::size_t notAudio = 0;
    std::string firstMissing;

    [[nodiscard]] std::string text() const
    {
        std::vector<std::string> parts;
        if (midi > 0)
            parts.push_back (count_text (midi, "MIDI item", "MIDI items"));
        if (notAudio > 0)
            parts.push_back (count_text (notAudio, "item whose file is not an audio file Velmora reads",
                                         "items whose files are not audio files Velmora reads"));
        if (empty > 0)
            parts.push_back (count_text (empty, "empty item", "empty items"));
        if (backwards > 0)
            parts.push_back (count_text (backwards, "item that plays its file backwards",
                                         "items that play their files backwards"));
        // Only the first missing file is named: with three missing, its path is followed by "and
        // others".
        if (missing > 0)
            parts.push_back (count_text (missing, "item whose file is missing", "items whose files are missing") + " ("
                             + firstMissing + (missing >= 2 ? " and others" : "") + ", which REAPER shows offline)");
        if (parts.empty())
            return {};
        std::string list;
        for (std::size_t i = 0; i < parts.size(); ++i)
            list += (i > 0 ? ", " : "") + parts[i];
        return " Left out: " + list + ".";
    }
};

} // namespace

TrackAudio describe_unusable_items (const std::vector<TrackItem>& items, double playPosition,
                                    const FileThereCheck& fileThere)
{
    LeftOut leftOut;
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        // The order of the tests decides the reason, and an item is counted once. MIDI and empty
        // items must come before is_audio_file, which refuses them too and would put them under
        // notAudio. Whether the file exists is asked last, only for forward audio items.
        if (! item.hasTake || item.sourceType == "EMPTY")
            ++leftOut.empty;
        else if (item.sourceType == "MIDI")
            ++leftOut.midi;
        else if (! item.is_audio_file())
            ++leftOut.notAudio;
        else if (item.reversed)
            ++leftOut.backwards;
        else if (fileThere ? fileThere (item.file) : regular_file_there (item.file))
            usable.push_back (i);
        else if (leftOut.missing++ == 0)
            leftOut.firstMissing = item.file;
    }

    TrackAudio audio;
    // Returning here also keeps choose_item from getting an empty list, which it cannot handle.
    if (usable.empty())
    {
        audio.note = "This track has no item with an audio file Velmora reads (WAV, FLAC, MP3 or AIFF)." + leftOut.text()
                     + (leftOut.missing > 0
                            ? " Put the missing file back where REAPER expects it, put the song on this track, or use Open."
                            : " Put the song on this track, or use Open.");
        return audio;
    }

    bool underPlayhead = false;
    const auto chosen = detail::choose_item (items, usable, playPosition, underPlayhead);
    const auto& item = items[chosen];
    audio.item = chosen;
    audio.path = std::filesystem::path (item.file);
    audio.note = "Using " + reaper::file_name_of (item.file) + ", the audio of the item at "
                 + format_clock_time (item.position) + " on this track.";
    const double rate = item.playRate > 0.0 && std::isfinite (item.playRate) ? item.playRate : 1.0;
    // Length is in project seconds, so times the rate it gives file seconds: 10 s at rate 1.5
    // plays 15 s of the file.
    const double played = item.length * rate;
    // An item counts as a part when it plays a section, starts late or stops before the file's
    // end. With a 20 s file, no offset and 15 s played, 5 s are left over. Half a millisecond is
    // allowed for, and an unknown source length of 0 skips the last test.
    if (item.section || item.startOffset > 0.0005
        || (item.sourceLength > 0.0 && item.sourceLength - 0.0005 > item.startOffset + played))
        audio.note += " The item plays a part of the file (" + format_clock_time (played) + " of it from "
                      + format_clock_time (item.startOffset)
                      + "): the whole file is analysed, and the map lines up with the item where it lies.";
    if (usable.size() >= 2)
        audio.note += " The track has " + std::to_string (usable.size()) + " audio items; this is the "
                      + (underPlayhead ? "one under the playhead." : "first, since none is under the playhead.");
    audio.note += leftOut.text();
    return audio;
}

} // namespace velmora
