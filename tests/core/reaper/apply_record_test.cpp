#include "core/beatmap/beat_map.h"
#include "core/reaper/apply_failure.h"
#include "core/reaper/apply_record.h"
#include "tests/support/stand_in_reaper.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora::reaper
{
namespace
{

using test::StandInReaper;

// One apply as far as the record goes: the earlier markers out, new ones in, the record rewritten.
void apply_song (StandInReaper& reaper, const std::string& key, const std::string& name, double bpm, int markerCount)
{
    auto& project = reaper.project();
    remove_earlier_markers (project, key);
    std::set<std::string> added;
    // The new markers are named by an M and the number add_marker returns. They all carry the
    // song's name, which lets a test see whose they are.
    for (int i = 0; i < markerCount; ++i)
        added.insert ("M" + std::to_string (project.add_marker (false, i, i, name, 0)));
    // Replaces the whole tempo map by a single marker at 0 s. This comes before record_tempo_map,
    // which gets the text of the map as it then stands.
    reaper.current().state.tempo = {{0.0, 0, 0.0, bpm, 4, 4, false}};
    record_markers (project, key, added);
    record_tempo_map (project, key, tempo_map_text (project));
    record_song (project, key, name);
}

TEST (SongKey, TakesTheHashElseTheDocumentIdMadeSafe)
{
    BeatMap map;
    map.doc.docId = "my song.v2";
    EXPECT_EQ (song_key (map), "my_song_v2");
    map.source.fileSha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    EXPECT_EQ (song_key (map), "0123456789abcdef");
    // Four characters are too few for a key, so this hash is passed over; with the id empty as
    // well, a fixed word is used.
    map.source.fileSha256 = "0123";
    map.doc.docId.clear();
    EXPECT_EQ (song_key (map), "song");
}

TEST (SplitText, GivesTheNonEmptyPiecesAsViewsIntoTheText)
{
    // Every reader skips empty pieces, and a project can hold a value of millions of separators:
    // none of them may become a piece, and no piece a string of its own.
    struct Case
    {
        const char* name;
        std::string_view text;
        std::vector<std::string_view> pieces;
    };
    const Case cases[] = {{"inner and trailing empties", "a;;b;", {"a", "b"}},
                          {"leading empties", ";;a", {"a"}},
                          {"only separators", ";;;;", {}},
                          {"nothing", "", {}},
                          {"one piece", "guid", {"guid"}}};
    for (const auto& c : cases)
    {
        // The pieces point into c.text, so they are good only as long as that text is.
        const auto pieces = split_text (c.text, ';');
        EXPECT_EQ (pieces, c.pieces) << c.name;
        for (const auto piece : pieces)
            EXPECT_TRUE (piece.data() >= c.text.data() && piece.data() + piece.size() <= c.text.data() + c.text.size())
                << c.name << ": a piece that is not a view into the text";
    }
}

TEST (ApplyRecord, TenAppliesKeepTheCurrentValueAndEightBefore)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    // The tempo runs from 100 to 109: 109 is the current map, and 108 to 101 are the eight before
    // it, newest first.
    for (int i = 0; i < 10; ++i)
        apply_song (reaper, "k", "a.wav", 100.0 + i, 1);
    EXPECT_EQ (split_text (project.ext_state ("tempo_map_before:k"), '|').size(), 8u);
    // A point is written as position, tempo, numerator, denominator and linear flag, closed by a
    // semicolon; whole maps in the history are divided by a vertical bar.
    EXPECT_EQ (project.ext_state ("tempo_map:k"), "0.000000000 109.000000000 4 4 0;");
    // The first apply's map (bpm 100) has fallen out; the second's (101) is the oldest kept.
    EXPECT_EQ (split_text (project.ext_state ("tempo_map_before:k"), '|').back(), "0.000000000 101.000000000 4 4 0;");
    EXPECT_EQ (split_text (project.ext_state ("markers_before:k"), '|').size(), 8u);
}

TEST (ApplyRecord, AnApplyWithoutMarkersLeavesNoEmptyHistoryEntry)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    apply_song (reaper, "k", "a.wav", 120.0, 0);
    EXPECT_EQ (project.ext_state ("markers:k"), "");
    // The value being replaced is empty here, and an empty value is not pushed onto the history.
    apply_song (reaper, "k", "a.wav", 120.0, 1);
    EXPECT_EQ (project.ext_state ("markers_before:k"), "");
}

TEST (ApplyRecord, SongsAppliedInTurnKeepTheirMarkersApart)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    auto& state = reaper.current().state;
    apply_song (reaper, "A", "a.wav", 120.0, 2);
    apply_song (reaper, "B", "b.wav", 90.0, 1);
    // Two of A and one of B: applying B took away only what B's own record named, which was
    // nothing.
    ASSERT_EQ (state.markers.size(), 3u);

    const auto owner = tempo_map_owner (project, "A");
    EXPECT_EQ (owner.kind, TempoMapOwner::Kind::other_song);
    EXPECT_EQ (owner.otherKey, "B");
    EXPECT_EQ (owner.otherName, "b.wav");

    EXPECT_EQ (remove_earlier_markers (project, "A"), 2);
    ASSERT_EQ (state.markers.size(), 1u);
    EXPECT_EQ (state.markers[0].name, "b.wav");
    EXPECT_EQ (project.ext_state ("songs"), "B;A");
}

TEST (ApplyRecord, TheOwnerOfTheTempoMap)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    auto& state = reaper.current().state;
    EXPECT_EQ (tempo_map_owner (project, "k").kind, TempoMapOwner::Kind::none);
    apply_song (reaper, "k", "a.wav", 120.0, 0);
    EXPECT_EQ (tempo_map_owner (project, "k").kind, TempoMapOwner::Kind::this_song);
    // One beat a minute off the recorded 120, and the map no longer counts as the song's own.
    state.tempo[0].bpm = 121.0;
    EXPECT_EQ (tempo_map_owner (project, "k").kind, TempoMapOwner::Kind::foreign);
    // A record that cannot be read matches no map, so the project's map is treated as foreign.
    project.set_ext_state ("tempo_map:k", "not a tempo map;");
    EXPECT_EQ (tempo_map_owner (project, "k").kind, TempoMapOwner::Kind::foreign);
}

TEST (ApplyRecord, ASixtyFifthSongForgetsTheOldest)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    for (int i = 0; i < 65; ++i)
        apply_song (reaper, "s" + std::to_string (i), "f.wav", 120.0, 0);
    // s0 to s64 are 65 songs; the list holds 64, latest first, so s0 drops out.
    const auto songs = stored_songs (project);
    ASSERT_EQ (songs.size(), 64u);
    EXPECT_EQ (songs.front(), "s64");
    EXPECT_EQ (songs.back(), "s1");
    for (const char* name : {"markers", "markers_before", "tempo_map", "tempo_map_before", "name"})
    {
        EXPECT_EQ (project.ext_state (keyed (name, "s0")), "") << name;
        // These songs add no markers, so their marker values would read as empty anyway; the call
        // shows that the key was cleared.
        EXPECT_TRUE (reaper.called ("SetProjExtState(Velmora, " + keyed (name, "s0") + ", )")) << name;
    }
}

TEST (ApplyRecord, ALongSongListKeepsEachKeyOnceAtItsFirstPlace)
{
    // A project file may carry any list: here 50,000 keys, then all of them again backwards,
    // with empty pieces between.
    constexpr int count = 50000;
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "k" + std::to_string (i) + (i % 7 == 0 ? ";;" : ";");
    for (int i = count - 1; i >= 0; --i)
        list += "k" + std::to_string (i) + ";";
    StandInReaper reaper;
    auto& project = reaper.project();
    project.set_ext_state ("songs", list);

    const auto songs = stored_songs (project);
    ASSERT_EQ (songs.size(), static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (songs[static_cast<std::size_t> (i)], "k" + std::to_string (i));

    reaper.calls.clear();
    record_song (project, "k500", "f.wav");
    const auto kept = stored_songs (project);
    ASSERT_EQ (kept.size(), 64u);
    EXPECT_EQ (kept[0], "k500");
    // k500 moves to the front, and k0 to k62 fill the other 63 places.
    EXPECT_EQ (kept[1], "k0");
    EXPECT_EQ (kept[63], "k62");
    // The song that falls out of a list the record could have written is forgotten; the tens of
    // thousands past it have no record of an apply, and cost no call.
    EXPECT_TRUE (reaper.called ("SetProjExtState(Velmora, " + keyed ("name", "k63") + ", )"));
    EXPECT_FALSE (reaper.called ("SetProjExtState(Velmora, " + keyed ("name", "k49999") + ", )"));
    // Five values for each of at most 65 songs and two more calls make 327. Clearing every song
    // beyond the limit would take about 250,000.
    EXPECT_LE (reaper.countCalls ("SetProjExtState"), 5u * 65u + 2u);
}

TEST (ApplyRecord, TheEarlierMarkersKeptAreOnlyTheProjectsOwn)
{
    // A shared project's record can name millions of ids; what the apply keeps of them must be
    // bounded by the project's markers, not by the record.
    StandInReaper reaper;
    auto& project = reaper.project();
    apply_song (reaper, "k", "a.wav", 120.0, 2);
    const auto own = project.ext_state ("markers:k");
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "{id-" + std::to_string (i) + "};";
    // The ids made up here are in the record but not in the project, and the marker added below is
    // in the project but not in the record. Only ids found in both may be kept.
    project.set_ext_state ("markers:k", many + own);
    project.set_ext_state ("markers_before", many);
    project.add_marker (false, 9.0, 9.0, "mine", 0);

    const auto ids = earlier_marker_ids (project, "k");
    // A reference to the live list: it shrinks from 3 to 1 when the markers are removed below.
    const auto& markers = reaper.current().state.markers;
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_TRUE (ids.contains (markers[0].guid));
    EXPECT_TRUE (ids.contains (markers[1].guid));
    EXPECT_FALSE (ids.contains (markers[2].guid));
    EXPECT_FALSE (ids.contains ("{id-0}")) << "an id no marker of the project carries is kept";
    EXPECT_FALSE (ids.contains ("{id-99999}")) << "an id no marker of the project carries is kept";
    EXPECT_EQ (remove_earlier_markers (project, "k"), 2);
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0].name, "mine");
}

TEST (ApplyRecord, TheOlderGlobalKeysBecomeTheNextSongsOwn)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    auto& state = reaper.current().state;
    state.tempo = {{0.0, 0, 0.0, 128.0, 3, 4, false}};
    project.add_marker (true, 0.0, 4.0, "old", 0);
    project.add_marker (false, 1.0, 1.0, "mine", 0);
    // Keys without a song's key after them, as a project may still hold them. They name the region
    // but not the marker called mine.
    project.set_ext_state ("tempo_map", tempo_map_text (project));
    project.set_ext_state ("markers", state.markers[0].guid);

    // k has no record yet; the global map matches the project's, so it counts as k's own.
    EXPECT_EQ (tempo_map_owner (project, "k").kind, TempoMapOwner::Kind::this_song);
    const auto oldMap = project.ext_state ("tempo_map");
    const auto oldMarkers = project.ext_state ("markers");
    apply_song (reaper, "k", "a.wav", 120.0, 0);

    ASSERT_EQ (state.markers.size(), 1u);
    EXPECT_EQ (state.markers[0].name, "mine");
    EXPECT_EQ (project.ext_state ("tempo_map_before:k"), oldMap);
    EXPECT_EQ (project.ext_state ("markers_before:k"), oldMarkers);
    // Emptied so that the next song does not take the same values for its own.
    for (const char* name : {"markers", "markers_before", "tempo_map", "tempo_map_before"})
        EXPECT_EQ (project.ext_state (name), "") << name;
}

TEST (ApplyRecord, ARefusedDeletionStopsTheApply)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    apply_song (reaper, "k", "a.wav", 120.0, 1);
    reaper.refuse ("DeleteProjectMarkerByIndex");
    // Caught by hand so that the text can be checked too: it becomes part of the message the user
    // reads after "The map was not applied."
    try
    {
        remove_earlier_markers (project, "k");
        FAIL() << "no failure";
    }
    catch (const ApplyFailure& failure)
    {
        EXPECT_STREQ (failure.what(), "REAPER did not remove a marker of the earlier apply.");
    }
}

TEST (SameTempoMap, ToleratesAMicrosecondButNotAFlag)
{
    // Each pair both ways, and against the other text parsed once, as the owner question reads a
    // history against the project's map.
    const std::string a = "1.000000000 120.000000000 4 4 0;2.000000000 90.000000000 3 4 1;";
    struct Case
    {
        const char* name;
        std::string first;
        std::string second;
        bool same;
    };
    // Positions may differ by half a microsecond and blank pieces are skipped, but flags and the
    // number of points must agree. Text that cannot be read is not the same as anything, even
    // itself, so a damaged record cannot pass for the project's map. Two empty maps are the same.
    const Case cases[] = {{"half a microsecond and an empty piece", a,
                           "1.000000500 120.000000000 4 4 0;  ;2.000000000 90.000000000 3 4 1;", true},
                          {"a linear flag", a, "1.000000000 120.000000000 4 4 1;2.000000000 90.000000000 3 4 1;", false},
                          {"a point fewer", a, "1.000000000 120.000000000 4 4 0;", false},
                          {"a point more", a, a + "3.000000000 90.000000000 3 4 1;", false},
                          {"unreadable both", "x;", "x;", false},
                          {"unreadable after the points", a, a + "x;", false},
                          {"empty both", "", "", true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (same_tempo_map (c.first, c.second), c.same) << c.name;
        EXPECT_EQ (same_tempo_map (c.second, c.first), c.same) << c.name << ", turned round";
        EXPECT_EQ (same_tempo_map (c.first, parse_tempo_map_text (c.second)), c.same) << c.name << ", parsed once";
        EXPECT_EQ (same_tempo_map (c.second, parse_tempo_map_text (c.first)), c.same) << c.name << ", turned round, parsed once";
    }
}

TEST (FileNameOf, TakesThePartAfterEitherSeparator)
{
    // With both kinds of separator in one path, the last of either kind counts; a name without one
    // comes back whole.
    EXPECT_EQ (file_name_of ("C:\\music/set\\song.wav"), "song.wav");
    EXPECT_EQ (file_name_of ("song.wav"), "song.wav");
}

} // namespace
} // namespace velmora::reaper
