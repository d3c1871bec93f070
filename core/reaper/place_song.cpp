/*
 * Works out where song time 0 lies in the project from the items of one track. Every item is first
 * sorted by whose file it plays; then one forward song item is chosen, and its position, start
 * offset and rate give the zero point. When there is none, the saved position is used instead, and
 * a question is added if the track holds other forward audio. The note for the user is built from
 * the same numbers as the result.
 */
#include "core/reaper/apply_record.h"
#include "core/reaper/track_item.h"
#include "core/text/same_file_path.h"
#include "core/text/text_helpers.h"

#include <cmath>

namespace velmora
{
namespace
{

// The caller's check decides when there is one. Without it the paths are compared, which can
// answer only same or other, never copy or comparing.
ItemFile classify (const TrackItem& item, const std::filesystem::path& songPath, const ItemFileCheck& check)
{
    if (! item.hasTake || item.file.empty())
        return ItemFile::other;
    if (check)
        return check (item);
    return same_file_path (std::filesystem::path (item.file), songPath) ? ItemFile::same : ItemFile::other;
}

// The copy flag, rate and songZero of the placement must already be set, since the sentence is
// built from them.
void describe_song_item (Placement& placement, const TrackItem& item, std::size_t songItems, bool underPlayhead)
{
    auto& note = placement.note;
    note = "The song is the item at " + format_clock_time (item.position) + " on this track";
    if (placement.copy)
        note += ", which plays a copy of the song's file (" + file_display_name (item.file) + ")";
    if (std::abs (placement.rate - 1.0) > 1e-12)
        note += ", played at " + percent_text (placement.rate);
    // An offset of half a millisecond or less counts as the start of the file and is not
    // mentioned.
    if (item.startOffset > 0.0005)
        note += ", from " + format_clock_time (item.startOffset) + " of the file";
    note += ": song time 0 is at " + format_clock_time (placement.songZero) + " of the project.";
    if (songItems > 1)
        note += " The track has " + std::to_string (songItems) + " items of the song; this is the "
                + (underPlayhead ? "one under the playhead." : "first.");
    if (item.stretchMarkers > 0)
        note += " Its stretch markers are not followed: the map lines up only where they leave the audio where it was.";
}

} // namespace

Placement place_song (const std::vector<TrackItem>& items, const std::filesystem::path& songPath, double playPosition,
                      double savedPosition, const ItemFileCheck& check)
{
    Placement placement;
    std::vector<std::size_t> songItems;
    std::vector<std::size_t> otherAudio;
    std::vector<ItemFile> answers;
    std::size_t backwards = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const auto answer = classify (items[i], songPath, check);
        // Kept one per item, in item order, so the chosen item's answer can be looked up by its
        // index without running the check again.
        answers.push_back (answer);
        const bool song = answer == ItemFile::same || answer == ItemFile::copy;
        // An item still being compared goes into neither list: it is not yet the song, nor is it
        // offered as other audio.
        if (answer == ItemFile::comparing)
            placement.comparing = true;
        // Backwards song items are only counted. They matter when no forward one exists, as the
        // reason given in the note.
        if (song && items[i].reversed)
            ++backwards;
        else if (song)
            songItems.push_back (i);
        else if (answer == ItemFile::other && items[i].is_audio_file() && ! items[i].reversed)
            otherAudio.push_back (i);
    }

    if (! songItems.empty())
    {
        bool underPlayhead = false;
        const auto chosen = detail::choose_item (items, songItems, playPosition, underPlayhead);
        const auto& item = items[chosen];
        placement.item = chosen;
        // A rate that is zero, negative, infinite or not a number becomes 1.0, so the division
        // below always has a positive divisor.
        placement.rate = item.playRate > 0.0 && std::isfinite (item.playRate) ? item.playRate : 1.0;
        // The offset is in file seconds, so it is divided by the rate. An item at 10 s that starts
        // 3 s into the file at rate 1.5 has skipped 2 project seconds, which puts song time 0 at 8
        // s.
        placement.songZero = item.position - item.startOffset / placement.rate;
        placement.copy = answers[chosen] == ItemFile::copy;
        describe_song_item (placement, item, songItems.size(), underPlayhead);
        return placement;
    }

    const auto songName = reaper::file_name_of (songPath.string());
    const auto saved = format_clock_time (savedPosition);
    placement.songZero = savedPosition;
    placement.note = backwards > 0
                         ? std::string ("The song's item on this track plays it backwards, which Velmora cannot line its map up with")
                         : "No item on this track plays the song (" + songName + ")";
    placement.note += ": song time 0 is at " + saved + " in the project (the position saved in the map).";
    if (placement.comparing)
        placement.note += " Velmora is still comparing a file of this track with the song.";
    // The question stays empty here, so a backwards song item is told in the note alone, even
    // beside other audio.
    if (backwards > 0 || otherAudio.empty())
        return placement;

    bool underPlayhead = false;
    const auto& other = items[detail::choose_item (items, otherAudio, playPosition, underPlayhead)];
    auto description = "the item at " + format_clock_time (other.position) + " plays " + file_display_name (other.file);
    // One is taken off for the item already named: three other audio items give a count of 2.
    if (otherAudio.size() >= 2)
        description += " (and " + count_text (otherAudio.size() - 1, "more item plays", "more items play") + " other files)";
    placement.note += " On this track " + description + ".";
    placement.question = "No item on this track plays the song (" + songName + "): " + description
                         + ". Apply puts song time 0 at " + saved
                         + " in the project (the position saved in the map), where it may not line up with the audio."
                           " To line it up with the song, put the song's file on this track (or open the file that is there)."
                           " Apply at "
                         + saved + "?";
    return placement;
}

} // namespace velmora
