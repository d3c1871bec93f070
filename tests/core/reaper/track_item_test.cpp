/*
 * Checks how a track's items become a place for the song, and which audio file a track offers when
 * asked for one. Placing compares item files with the song's path, picks one item, works out where
 * song time 0 falls from its position, offset and rate, and puts the outcome into a note; when
 * other audio is found instead, it also asks a question. The cases start from a plain item that
 * passes as audio and change the fields under test. Functions passed in answer whether a file is a
 * copy of the song or exists, so the results do not depend on files on disk.
 */
#include "core/reaper/track_item.h"
#include "core/text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora
{
namespace
{

// This is both the song that the placing tests look for and the default file of audio_item, so an
// item built without a file plays the song.
const std::filesystem::path songPath = "/music/set/song.wav";

// The type, the take and the default name together make the item pass is_audio_file; fields not
// set here keep TrackItem's own defaults.
TrackItem audio_item (double position, double length, std::string file = songPath.string())
{
    TrackItem item;
    item.position = position;
    item.length = length;
    item.file = std::move (file);
    item.sourceType = "WAVE";
    item.hasTake = true;
    return item;
}

// Searching backwards from position 0 can match at the very start and nowhere else, so this is a
// prefix test.
bool starts_with (const std::string& text, const std::string& start) { return text.rfind (start, 0) == 0; }
bool ends_with (const std::string& text, const std::string& end)
{
    // The size is compared first because the subtraction would wrap around for a text shorter than
    // the ending, and compare would throw.
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}

TEST (TrackItemFile, TellsAudioFilesByTheirName)
{
    struct Case
    {
        std::string file;
        std::string type;
        bool audio;
    };
    // Name and source type must both say audio: song.mp4 fails even as WAVE, and song.wav fails as
    // MIDI. Capitals in the extension do not matter, a name that is just ".wav" has no extension,
    // and what follows the colon in "b.mp3:stream" is ignored.
    const std::vector<Case> cases {
        {"/a/SONG.WAV", "WAVE", true},   {"/a/song.flac", "FLAC", true},   {"/a/song.aif", "WAVE", true},
        {"/a/song.mp4", "VIDEO", false}, {"/a/song.mp4", "WAVE", false},   {"/a/.wav", "WAVE", false},
        {"/a/song.wav", "MIDI", false},  {"C:\\a\\b.mp3:stream", "MP3", true}, {"", "WAVE", false},
    };
    for (const auto& c : cases)
    {
        auto item = audio_item (0.0, 1.0, c.file);
        item.sourceType = c.type;
        EXPECT_EQ (item.is_audio_file(), c.audio) << c.file << " " << c.type;
    }
    // Name and type both pass here, so the missing take alone decides.
    auto takeless = audio_item (0.0, 1.0);
    takeless.hasTake = false;
    EXPECT_FALSE (takeless.is_audio_file());
}

TEST (TrackItemFile, CouldPlayASongWithinHalfASecond)
{
    auto item = audio_item (0.0, 10.0);
    item.sourceLength = 100.4;
    EXPECT_TRUE (item.could_play_song (100.0));
    item.sourceLength = 100.6;
    EXPECT_FALSE (item.could_play_song (100.0));
    // A source length of 0 rules nothing out, whereas 100.6 against 100.0 is over the half second.
    item.sourceLength = 0.0;
    EXPECT_TRUE (item.could_play_song (100.0));
    item.reversed = true;
    EXPECT_FALSE (item.could_play_song (100.0));
}

TEST (PlaceSong, NoItemsKeepTheSavedPosition)
{
    // The third argument is the playhead and the fourth the saved position, which is used as it
    // stands when no item can replace it.
    const auto placement = place_song ({}, songPath, 0.0, 3.5, {});
    EXPECT_FALSE (placement.item.has_value());
    EXPECT_EQ (placement.songZero, 3.5);
    EXPECT_EQ (placement.rate, 1.0);
    EXPECT_TRUE (starts_with (placement.note, "No item on this track plays the song (song.wav): song time 0 is at "));
    EXPECT_TRUE (placement.question.empty());
}

TEST (PlaceSong, ChoosesTheItemUnderThePlayheadElseTheEarliest)
{
    // The list is not in time order, and the placement names an item by its index in it. Playhead
    // 21 lies in the item from 20 to 25; 30 lies in none, so the earliest start wins, and of the
    // two at 10 the one listed first.
    const std::vector<TrackItem> items {audio_item (20.0, 5.0), audio_item (10.0, 5.0), audio_item (10.0, 5.0)};
    auto placement = place_song (items, songPath, 21.0, 0.0, {});
    EXPECT_EQ (placement.item, 0u);
    EXPECT_TRUE (ends_with (placement.note, "one under the playhead.")) << placement.note;
    placement = place_song (items, songPath, 30.0, 0.0, {});
    EXPECT_EQ (placement.item, 1u);
    EXPECT_TRUE (ends_with (placement.note, " The track has 3 items of the song; this is the first.")) << placement.note;
}

TEST (PlaceSong, FollowsTheRateAndTheOffset)
{
    auto item = audio_item (10.0, 30.0);
    item.playRate = 0.96;
    item.startOffset = 2.0;
    const auto placement = place_song ({item}, songPath, 0.0, 0.0, {});
    // At rate 0.96, the 2 s of the file skipped before the item would last 2 / 0.96 = 2.083 s in
    // the project, so song time 0 falls at about 7.917 s, before the item's start.
    EXPECT_DOUBLE_EQ (placement.songZero, 10.0 - 2.0 / 0.96);
    EXPECT_EQ (placement.rate, 0.96);
    EXPECT_NE (placement.note.find (", played at 96 %"), std::string::npos) << placement.note;
    EXPECT_NE (placement.note.find (", from " + format_clock_time (2.0) + " of the file"), std::string::npos);

    // Differences this small, a rate off by 1e-13 and an offset of 0.4 ms, are left out of the
    // note.
    item.playRate = 1.0 + 1e-13;
    item.startOffset = 0.0004;
    const auto quiet = place_song ({item}, songPath, 0.0, 0.0, {});
    EXPECT_EQ (quiet.note.find (", played at"), std::string::npos);
    EXPECT_EQ (quiet.note.find (", from"), std::string::npos);

    // The offset is divided by the rate, so a rate of 0 is replaced by 1.0.
    item.playRate = 0.0;
    EXPECT_EQ (place_song ({item}, songPath, 0.0, 0.0, {}).rate, 1.0);
}

TEST (PlaceSong, StillComparingGivesNoItemAndNoQuestion)
{
    const auto placement = place_song ({audio_item (0.0, 5.0, "/a/other.wav")}, songPath, 0.0, 0.0,
                                       [] (const TrackItem&) { return ItemFile::comparing; });
    EXPECT_FALSE (placement.item.has_value());
    EXPECT_TRUE (placement.comparing);
    EXPECT_TRUE (ends_with (placement.note, " Velmora is still comparing a file of this track with the song."));
    EXPECT_TRUE (placement.question.empty());
}

TEST (PlaceSong, ABackwardsSongItemAsksNothing)
{
    auto song = audio_item (0.0, 5.0);
    song.reversed = true;
    // The second item alone would raise the question, as other audio does; the song's own
    // backwards item takes precedence and keeps it empty.
    const auto placement = place_song ({song, audio_item (5.0, 5.0, "/a/other.wav")}, songPath, 0.0, 0.0, {});
    EXPECT_FALSE (placement.item.has_value());
    EXPECT_TRUE (starts_with (placement.note, "The song's item on this track plays it backwards"));
    EXPECT_TRUE (placement.question.empty());
}

TEST (PlaceSong, OtherAudioRaisesTheQuestion)
{
    const std::vector<TrackItem> items {audio_item (4.0, 5.0, "/a/b/one.wav"), audio_item (0.0, 2.0, "/a/b/two.wav")};
    const auto placement = place_song (items, songPath, 10.0, 1.0, {});
    // The item described is the earliest in time, the one at 0 s, though it is second in the list;
    // the other one is just counted.
    const std::string description = "the item at " + format_clock_time (0.0)
                                    + " plays b/two.wav (and 1 more item plays other files)";
    EXPECT_TRUE (ends_with (placement.note, " On this track " + description + ".")) << placement.note;
    EXPECT_TRUE (starts_with (placement.question, "No item on this track plays the song (song.wav): " + description + "."));
    EXPECT_TRUE (ends_with (placement.question, " Apply at " + format_clock_time (1.0) + "?"));
}

TEST (PlaceSong, ACopyAndStretchMarkersAreTold)
{
    auto item = audio_item (0.0, 5.0, "/a/copies/song copy.wav");
    item.stretchMarkers = 2;
    // The path differs from the song's, so it is the answer of this function that makes the item
    // count as the song.
    const auto placement = place_song ({item}, songPath, 0.0, 0.0, [] (const TrackItem&) { return ItemFile::copy; });
    EXPECT_TRUE (placement.copy);
    EXPECT_NE (placement.note.find (", which plays a copy of the song's file (copies/song copy.wav)"), std::string::npos);
    EXPECT_TRUE (ends_with (placement.note, " Its stretch markers are not followed: the map lines up only where they "
                                            "leave the audio where it was."));
}

TEST (TrackAudio, LeavesOutMidiAndMissingFiles)
{
    TrackItem midi = audio_item (0.0, 1.0, "/a/beat.mid");
    midi.sourceType = "MIDI";
    // The function denies every file, yet the MIDI item is counted as MIDI and not as missing, so
    // its type is what sorts it.
    const auto audio = describe_unusable_items ({midi, audio_item (2.0, 1.0, "/gone/x.wav")}, 0.0,
                                                [] (const std::string&) { return false; });
    EXPECT_FALSE (audio.item.has_value());
    EXPECT_TRUE (audio.path.empty());
    EXPECT_EQ (audio.note, "This track has no item with an audio file Velmora reads (WAV, FLAC, MP3 or AIFF)."
                           " Left out: 1 MIDI item, 1 item whose file is missing (/gone/x.wav, which REAPER shows "
                           "offline). Put the missing file back where REAPER expects it, put the song on this track, "
                           "or use Open.");
}

TEST (TrackAudio, TellsWhenAPartOfTheFilePlays)
{
    const auto there = [] (const std::string&) { return true; };
    auto section = audio_item (0.0, 4.0);
    section.section = true;
    auto offset = audio_item (0.0, 4.0);
    offset.startOffset = 1.0;
    // The item ends after 4 s of a 5 s source, so the last second of the file is not heard.
    auto shortEnd = audio_item (0.0, 4.0);
    shortEnd.sourceLength = 5.0;
    auto whole = audio_item (0.0, 4.0);
    whole.sourceLength = 4.0;
    for (const auto& item : {section, offset, shortEnd})
        EXPECT_NE (describe_unusable_items ({item}, 0.0, there).note.find (" The item plays a part of the file ("),
                   std::string::npos);
    const auto audio = describe_unusable_items ({whole}, 0.0, there);
    // Comparing the whole note shows that an item as long as its source gets no sentence about a
    // part.
    EXPECT_EQ (audio.note, "Using song.wav, the audio of the item at " + format_clock_time (0.0) + " on this track.");
    EXPECT_EQ (audio.path, songPath);
}

TEST (TrackAudio, CountsTheUsableItems)
{
    const auto there = [] (const std::string&) { return true; };
    // An item left at its defaults counts as empty and is told apart from the two usable ones.
    TrackItem empty;
    const auto audio = describe_unusable_items ({audio_item (5.0, 1.0), audio_item (3.0, 1.0), empty}, 0.0, there);
    EXPECT_EQ (audio.item, 1u);
    EXPECT_NE (audio.note.find (" The track has 2 audio items; this is the first, since none is under the playhead."
                                " Left out: 1 empty item."),
               std::string::npos)
        << audio.note;
}

TEST (DisplayTexts, FolderAndNameAndPerCent)
{
    // The folder is shown when there is one; a file directly under a root or a drive gives its
    // name alone, with either kind of slash.
    EXPECT_EQ (file_display_name ("/music/set/song.wav"), "set/song.wav");
    EXPECT_EQ (file_display_name ("C:\\song.wav"), "song.wav");
    EXPECT_EQ (file_display_name ("/song.wav"), "song.wav");
    EXPECT_EQ (percent_text (0.96), "96 %");
    EXPECT_EQ (percent_text (1.045), "104.5 %");
    EXPECT_EQ (percent_text (1.0), "100 %");
}

} // namespace
} // namespace velmora
