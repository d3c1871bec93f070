// The song's place on the processor's REAPER track: which item plays the song, by path or by
// content, the cache of verdicts, the master rate, and taking the track's audio.

#include "tests/app/reaper/reaper_scene.h"
#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

namespace vm_app::test
{
namespace
{

// With refreshPlacement (false) a same-sized file at another path gets no verdict in the call
// itself. Until the verdict comes, the item stays null and the offset is the 3.25 s saved in the
// map. Afterwards the item's own position, 12.0 s, takes over.
TEST (Placement, ACopiedFileIsPendingThenTheSameContent)
{
    ReaperScene scene;
    scene.installSong (3.25);
    const auto copy = scene.folder.path() / "elsewhere" / "song copy.wav";
    // Size and fill match what the scene wrote to song.wav, 4000 bytes of 'a', so only the path
    // tells the two files apart.
    ReaperScene::writeFile (copy, 4000, 'a');
    scene.addItem (copy, 12.0);

    scene.processor->refreshPlacement (false);
    EXPECT_EQ (scene.processor->songPlacement().item, nullptr);
    EXPECT_NE (scene.processor->songPlacement().notice.find ("still comparing"), std::string::npos)
        << scene.processor->songPlacement().notice;
    EXPECT_EQ (scene.processor->placementOffsetSeconds(), 3.25);

    // The test calls no second refresh: pumping messages is enough for the finished comparison to
    // reach the placement.
    ASSERT_TRUE (velmora::test::pump_until ([&] { return scene.processor->songPlacement().item != nullptr; }));
    EXPECT_EQ (scene.processor->songPlacement().item, scene.track.items[0]);
    EXPECT_EQ (scene.processor->placementOffsetSeconds(), 12.0);
    EXPECT_NE (scene.processor->songPlacement().notice.find ("a copy of the song's file"), std::string::npos)
        << scene.processor->songPlacement().notice;
}

// A comparison that fails must still end in a verdict. Otherwise the placement would stay at
// "still comparing" and the user would never be told where the song goes.
TEST (Placement, AComparisonThatRunsOutOfMemoryEndsAsAnotherFile)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    ReaperScene scene;
    scene.installSong (3.25);
    const auto copy = scene.folder.path() / "elsewhere" / "song copy.wav";
    ReaperScene::writeFile (copy, 4000, 'a');
    // JUCE's timer thread allocates as it begins: it must be running before the failures are armed.
    velmora::test::pump_for (200);
    {
        // Armed before the item is added and refreshed, so the comparison starts with the failures
        // already in force. The inner scope ends them before the last expectations run.
        const velmora::test::WorkerAllocationsFail fail;
        scene.addItem (copy, 12.0);
        scene.processor->refreshPlacement (false);
        ASSERT_NE (scene.processor->songPlacement().notice.find ("still comparing"), std::string::npos)
            << scene.processor->songPlacement().notice;
        // Only the end of the waiting is awaited here, not an item, because the expected verdict
        // is "another file" and the item stays null.
        EXPECT_TRUE (velmora::test::pump_until (
            [&] { return scene.processor->songPlacement().notice.find ("still comparing") == std::string::npos; }, 500))
            << "the comparison never ends";
        // Shows that an allocation really did fail. Without this the test could pass on a
        // comparison that never met the condition.
        EXPECT_TRUE (fail.failed());
    }
    EXPECT_EQ (scene.processor->songPlacement().item, nullptr) << "what could not be compared is not the song";
    EXPECT_EQ (scene.processor->placementOffsetSeconds(), 3.25);
}

// The forced form settles the content inside the call, so the item is checked with no pumping in
// between, and a job count of 0 shows that nothing was left to the background.
TEST (Placement, AForcedRefreshHashesAtOnce)
{
    ReaperScene scene;
    scene.installSong();
    const auto copy = scene.folder.path() / "b" / "song.wav";
    ReaperScene::writeFile (copy, 4000, 'a');
    scene.addItem (copy, 5.0);
    scene.processor->refreshPlacement (true);
    EXPECT_EQ (scene.processor->songPlacement().item, scene.track.items[0]);
    EXPECT_EQ (scene.processor->jobCount(), 0u);
}

// Equal content needs equal size, so 4001 bytes against the song's 4000 settles it. No job is
// started and the notice never passes through "still comparing".
TEST (Placement, AFileOfAnotherSizeIsAnotherFileWithoutHashing)
{
    ReaperScene scene;
    scene.installSong();
    const auto other = scene.folder.path() / "b" / "song.wav";
    ReaperScene::writeFile (other, 4001, 'a');
    scene.addItem (other, 5.0);
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (scene.processor->jobCount(), 0u);
    EXPECT_EQ (scene.processor->songPlacement().item, nullptr);
    EXPECT_EQ (scene.processor->songPlacement().notice.find ("still comparing"), std::string::npos);
    // The file is ruled out as the song but is still other audio on the track, which the warning
    // has to mention.
    EXPECT_FALSE (scene.processor->songPlacement().warning.empty());
}

// The two texts have different uses: the warning carries the question about applying at the saved
// position, here 1.5 s written as 0:01.500, while the result line shows the notice.
TEST (Placement, OtherAudioOnTheTrackIsNotedOnTheResultLine)
{
    ReaperScene scene;
    scene.installSong (1.5);
    ReaperScene::writeFile (scene.folder.path() / "guitar.wav", 10, 'g');
    scene.addItem (scene.folder.path() / "guitar.wav", 0.0, 30.0);
    scene.processor->refreshPlacement (false);
    const auto& placement = scene.processor->songPlacement();
    EXPECT_NE (placement.warning.find ("Apply at 0:01.500?"), std::string::npos) << placement.warning;
    EXPECT_EQ (scene.processor->resultLine().toStdString(), placement.notice);
}

// An item that plays the song's own path is matched in the first unforced refresh, with no
// pumping. Its position gives the offset and its take's play rate gives the placement rate.
TEST (Placement, TheSongsOwnPathNeedsNoHash)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 7.5).take->playRate = 2.0;
    Counter counter;
    scene.processor->addListener (&counter);
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (scene.processor->placementOffsetSeconds(), 7.5);
    EXPECT_EQ (scene.processor->placementRate(), 2.0);
    // The offset and the rate both changed in this refresh, yet the listeners are told once, not
    // once for each value.
    EXPECT_EQ (counter.calls, 1);
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (counter.calls, 1); // nothing moved, nothing to tell
    // The counter is declared after the scene and so is destroyed before it. It has to be removed
    // while both exist, or the processor would keep a pointer to a dead listener.
    scene.processor->removeListener (&counter);
}

// The limit is checked when a new file is about to be stored, not after storing. 257 files
// therefore fit in one refresh, and the next new file finds more than 256 entries, empties the
// cache and is left as the only one.
TEST (Placement, TheCacheEmptiesPast256Entries)
{
    ReaperScene scene;
    scene.installSong();
    // The files do not exist, and they are still counted in the cache. Starting 10 s apart with a
    // length of 9 s, the items do not overlap.
    for (int i = 0; i < 257; ++i)
        scene.addItem (scene.folder.path() / ("missing " + std::to_string (i) + ".wav"), i * 10.0);
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (scene.processor->cachedItemFiles(), 257u);
    scene.addItem (scene.folder.path() / "one more.wav", 3000.0);
    scene.processor->refreshPlacement (false);
    // The 257 older items are still on the track. A cache emptied at the start of the refresh
    // would have held all 258 again, so 1 shows that it was emptied on reaching the last item.
    EXPECT_EQ (scene.processor->cachedItemFiles(), 1u);
}

TEST (Placement, AChangeOfTheMasterRateTellsTheListeners)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.songFile, 0.0);
    scene.processor->refreshPlacement (false);
    // Added after the first refresh, so the one call counted below comes from the rate alone.
    Counter counter;
    scene.processor->addListener (&counter);
    // Only the project's rate changes and the item stays as it was, so the refresh has to compare
    // the host's rate as well as the item's place.
    scene.reaper.current().playRate = 1.5;
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (counter.calls, 1);
    EXPECT_EQ (scene.processor->songPlacement().hostRate, 1.5);
    EXPECT_EQ (scene.processor->playbackRate(), 1.5);
    scene.processor->removeListener (&counter);
}

TEST (Placement, WithoutItsTrackTheSavedPositionIsNamed)
{
    ReaperScene scene;
    scene.reaper.parentTrack = nullptr;
    // The scene's track normally lists Velmora among its effects. With the host's answer gone and
    // this list changed too, nothing points to the track.
    scene.track.effects = { "ReaEQ" };
    scene.installSong (3.25);
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (scene.processor->songPlacement().notice,
               "Velmora cannot tell which track of the project it is on: song time 0 is put at 0:03.250 in the project "
               "(the position saved in the map).");
    EXPECT_EQ (scene.processor->placementOffsetSeconds(), 3.25);
}

TEST (Placement, AnotherSongEmptiesTheCache)
{
    ReaperScene scene;
    scene.installSong();
    scene.addItem (scene.folder.path() / "missing.wav", 0.0);
    scene.processor->refreshPlacement (false);
    EXPECT_EQ (scene.processor->cachedItemFiles(), 1u);
    // Both the path and the content differ from the first song, so a verdict reached against the
    // old song says nothing about this one.
    scene.songFile = scene.folder.path() / "second.wav";
    ReaperScene::writeFile (scene.songFile, 10, 'b');
    scene.reaper.current().items.clear();
    // With the items gone, the refresh that comes with the new song has no file to store. A
    // leftover item would be cached again and hide whether the cache was emptied.
    scene.track.items.clear();
    // Installing a song refreshes the placement at once.
    scene.installSong();
    EXPECT_EQ (scene.processor->cachedItemFiles(), 0u);
}

TEST (TrackAudio, WithNoUsableItemTheStatusLineExplainsAndNothingOpens)
{
    ReaperScene scene;
    // A MIDI source has no audio file, so the track has an item but none that can be opened.
    auto& midi = scene.reaper.addSource (scene.reaper.current(), "MIDI", "", 16.0);
    scene.reaper.addItem (scene.reaper.current(), scene.track, 0.0, 8.0, &midi);
    EXPECT_FALSE (scene.processor->takeTrackAudio());
    EXPECT_FALSE (scene.processor->opening());
    // rfind with position 0 can match only at the start, so this checks how the line begins and
    // leaves its ending open.
    EXPECT_EQ (scene.processor->statusLine().toStdString().rfind (
                   "This track has no item with an audio file Velmora reads (WAV, FLAC, MP3 or AIFF).", 0),
               0u)
        << scene.processor->statusLine();
    EXPECT_EQ (scene.processor->trackAudioNote(), scene.processor->statusLine());

    // The second refusal has another cause, a track that cannot be found, and its own text. That
    // text sends the user to Open or to dropping the file.
    scene.reaper.parentTrack = nullptr;
    scene.track.effects = { "ReaEQ" };
    EXPECT_FALSE (scene.processor->takeTrackAudio());
    EXPECT_EQ (scene.processor->statusLine(), "Velmora cannot tell which track of the project it is on, so it cannot take "
                                              "that track's audio. Use Open, or drop the song on Velmora.");
}

} // namespace
} // namespace vm_app::test
