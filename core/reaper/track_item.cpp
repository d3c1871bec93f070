/*
 * Holds the rules for a single track item and the choice among several, along with two helpers
 * that word paths and ratios for the notes. An item is judged by its source type and file name
 * alone; no file is opened. choose_item works on indexes into the full item list, so its result
 * can be used there directly.
 */
#include "core/reaper/track_item.h"

#include "core/numbers/reference_numbers.h"
#include "core/reaper/apply_record.h"
#include "core/text/text_helpers.h"

#include <cmath>

namespace velmora
{

bool TrackItem::is_audio_file() const
{
    if (! hasTake || file.empty() || sourceType == "MIDI" || sourceType == "EMPTY" || sourceType == "VIDEO")
        return false;
    auto name = reaper::file_name_of (file);
    // Text after a ":" is a stream of the file, not part of its name.
    if (const auto colon = name.find (':'); colon != std::string::npos)
        name.resize (colon);
    const auto dot = name.rfind ('.');
    // A name that is nothing but an extension, such as ".wav", is refused along with names that
    // have no dot.
    if (dot == std::string::npos || dot == 0)
        return false;
    const auto extension = ascii_lower (name.substr (dot));
    return extension == ".wav" || extension == ".flac" || extension == ".mp3" || extension == ".aiff"
           || extension == ".aif";
}

bool TrackItem::could_play_song (double songLength) const
{
    if (! is_audio_file() || reversed)
        return false;
    // For a song of 180 s, a source of 180.5 s still passes and one of 180.6 s does not.
    return ! (sourceLength > 0.0 && songLength > 0.0 && std::abs (sourceLength - songLength) > 0.5);
}

// "C:/Music/Takes/song.wav" gives "Takes/song.wav", while "C:/song.wav" gives "song.wav". The
// separator is copied from the path, so either kind is kept.
std::string file_display_name (std::string_view path)
{
    const auto slash = path.find_last_of ("/\\");
    if (slash == std::string_view::npos)
        return std::string (path);
    const auto name = path.substr (slash + 1);
    const auto before = path.substr (0, slash);
    const auto folderStart = before.find_last_of ("/\\");
    const auto folder = folderStart == std::string_view::npos ? before : before.substr (folderStart + 1);
    // A drive ("C:") holds no folder name.
    if (folder.empty() || folder.back() == ':')
        return std::string (name);
    std::string text (folder);
    text += path[slash];
    text += name;
    return text;
}

std::string percent_text (double ratio)
{
    // Rounds to tenths of a per cent: 1.04512 becomes 104.5.
    const double tenths = std::round (ratio * 100.0 * 10.0) / 10.0;
    auto text = py_fixed (tenths, 1);
    // The zeros stop at the point, which goes afterwards: "100.0" becomes "100." and then "100",
    // keeping its own zeros.
    while (! text.empty() && text.back() == '0')
        text.pop_back();
    if (! text.empty() && text.back() == '.')
        text.pop_back();
    return text + " %";
}

namespace detail
{
// The candidates must not be empty, since the fallback starts from the first one.
std::size_t choose_item (const std::vector<TrackItem>& items, const std::vector<std::size_t>& candidates,
                         double playPosition, bool& underPlayhead)
{
    for (const auto index : candidates)
    {
        const auto& item = items[index];
        // The end is not part of the item: with items at 0 to 10 s and 10 to 20 s, a playhead at
        // 10 s picks the second.
        if (playPosition >= item.position && playPosition < item.position + item.length)
        {
            underPlayhead = true;
            return index;
        }
    }
    underPlayhead = false;
    std::size_t earliest = candidates.front();
    for (const auto index : candidates)
        if (items[index].position < items[earliest].position)
            earliest = index;
    return earliest;
}
} // namespace detail

} // namespace velmora
