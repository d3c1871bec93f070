// The processor's saves: queued behind one another, waited for when the window closes, asked
// about when another version is at the target, and kept apart from the map's own place in the
// plug-in.

#include "tests/app/state/processor_fixture.h"

#include "core/document/beat_map_file.h"
#include "core/saving/map_file.h"
#include "core/song/loaded_song.h"

#include <fstream>

namespace
{

using velmora::test::pump_until;
using Saves = velmora::test::StateProcessor;

// "none" means that no header could be read, which keeps such a file apart from one whose revision
// id is empty.
std::string revisionAt (const std::filesystem::path& path)
{
    const auto header = velmora::read_map_header (path);
    return header ? header->revisionId : std::string ("none");
}

// The revision of the map in memory. When revisionAt gives the same id for a file, that file holds
// the latest edit.
std::string currentRevision (const vm_app::Processor& processor)
{
    return processor.editHistory().current()->doc.revisionId;
}

// One save runs and at most one waits behind it; a later request takes the waiting one's place. So
// three requests write two files, the map's own and the third, and the second target is never
// created.
TEST_F (Saves, OfThreeQuickSavesTheSecondWaitsAndTheThirdReplacesIt)
{
    auto& p = make();
    install (p);
    // The gate must close before the first save, or that save could finish before the others are
    // asked for and nothing would queue.
    holdJobs (p);
    const auto own = p.mapPath();
    const auto second = folder.path() / "second.velmora";
    const auto third = folder.path() / "third.velmora";
    p.save (false);
    p.saveAs (second, second);
    p.saveAs (third, third);
    EXPECT_TRUE (p.isSaving());
    EXPECT_TRUE (p.isSavingCurrent());
    open();
    ASSERT_TRUE (pump_until ([&] { return p.savedCount() == 2 && ! p.isSaving(); }));
    EXPECT_TRUE (std::filesystem::exists (own));
    EXPECT_FALSE (std::filesystem::exists (second));
    EXPECT_TRUE (std::filesystem::exists (third));
    EXPECT_EQ (p.mapPath(), third) << "the standalone's Save as makes the target the map's own file";
}

TEST_F (Saves, TheSameSaveAgainWithoutAnEditIsDropped)
{
    auto& p = make();
    install (p);
    holdJobs (p);
    p.save (false);
    p.save (false);
    open();
    ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
    // Pumps on for a while after the saves have ended, so that a second save wrongly started late
    // would still be counted.
    velmora::test::pump_for (100);
    EXPECT_EQ (p.savedCount(), 1u);
    EXPECT_FALSE (p.editHistory().is_modified());
}

// The wait for a save ends only when the map as it now stands is on disk. The held save was asked
// for before the edit, so its end is not enough: a second save follows by itself, and only then is
// the callback told.
TEST_F (Saves, AnEditDuringASaveBeforeClosingSavesAgainThenCloses)
{
    auto& p = make();
    install (p);
    holdJobs (p);
    // A list instead of a flag, so that a callback called twice, or first with false, fails the
    // comparison.
    std::vector<bool> heard;
    p.whenSaved ([&] (bool saved) { heard.push_back (saved); });
    p.save (false);
    edit (p, 2.0);
    open();
    ASSERT_TRUE (pump_until ([&] { return ! heard.empty(); }));
    EXPECT_EQ (heard, std::vector<bool> { true });
    EXPECT_EQ (p.savedCount(), 2u);
    EXPECT_EQ (revisionAt (p.mapPath()), currentRevision (p));
    EXPECT_FALSE (p.editHistory().is_modified());
}

TEST_F (Saves, AFileChangedOnDiskRaisesTheQuestionAndReplaceWritesOverIt)
{
    auto& p = make();
    install (p);
    p.save (false);
    // The first save has to be finished, so that the processor knows which revision it left at the
    // target before another one replaces it.
    ASSERT_TRUE (pump_until ([&] { return p.savedCount() == 1 && ! p.isSaving(); }));

    // Another program saves another revision of the map there.
    auto elsewhere = *p.editHistory().current();
    // Changed in a copy, so the processor's own map keeps its revision and only the file differs.
    // The document id stays the same: a different revision alone is enough to raise the question.
    elsewhere.doc.revisionId = "11111111-2222-4333-8444-555555555555";
    velmora::save_beat_map (elsewhere, p.mapPath(), false);

    edit (p, 2.0);
    std::vector<bool> heard;
    p.whenSaved ([&] (bool saved) { heard.push_back (saved); });
    p.save (false);
    // This save ends without writing: the file keeps the other revision and the question is raised
    // instead.
    ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
    EXPECT_TRUE (p.otherVersionAtTarget());
    EXPECT_EQ (revisionAt (p.mapPath()), elsewhere.doc.revisionId);
    EXPECT_TRUE (heard.empty()) << "the close waits for the answer";

    // Passing true answers the question with replace. The question is gone at once, before the job
    // has run, and the wait registered earlier is then told of this save.
    p.save (true);
    EXPECT_FALSE (p.otherVersionAtTarget());
    ASSERT_TRUE (pump_until ([&] { return ! heard.empty(); }));
    EXPECT_EQ (heard, std::vector<bool> { true });
    EXPECT_EQ (revisionAt (p.mapPath()), currentRevision (p));
}

/** The text of the "doc" object's ids of the file at path, as "docId/revisionId". */
std::string idsAt (const std::filesystem::path& path)
{
    // Reads the stored text itself instead of the header, so an id that is present but empty shows
    // as nothing beside the slash.
    std::ifstream in (path, std::ios::binary);
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto document = velmora::parse_beat_map_text (text);
    const auto* doc = document.find ("doc");
    return doc->find ("docId")->as_text() + "/" + doc->find ("revisionId")->as_text();
}

TEST_F (Saves, AMapFileWithoutIdsIsTheMapsOwnAtItsFirstSave)
{
    // A map file without ids, opened as the song job opens it: its first save was once asked
    // about as another program's version.
    auto& p = make();
    const auto file = folder.path() / "song.wav.velmora";
    // A copy, because the fixture hands out a const song and this one needs another map, path and
    // saved revision.
    auto song = std::make_shared<velmora::LoadedSong> (*velmora::test::state_song (folder.path() / "song.wav"));
    auto map = *song->map;
    map.doc.docId.clear();
    map.doc.revisionId.clear();
    velmora::save_beat_map (map, file, false);
    // Read back from disk, so the song holds what loading such a file really gives, not the map
    // built above.
    song->map = std::make_shared<const velmora::BeatMap> (velmora::read_beat_map_file (file));
    song->mapPath = file;
    song->savedRevision = song->map->doc.revisionId;
    p.songLoaded (song, false);
    ASSERT_EQ (p.mapPath(), file);

    edit (p, 2.0);
    p.save (false);
    ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
    EXPECT_FALSE (p.otherVersionAtTarget());
    EXPECT_EQ (p.savedCount(), 1u);
    // The file now has a revision id, while its document id is still empty, hence the leading
    // slash.
    EXPECT_EQ (idsAt (file), "/" + currentRevision (p));

    // Another document without a revision id in its place is still asked about.
    auto another = map;
    another.doc.docId = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    // The processor shares the first song object, so the second opening gets a copy of its own to
    // change.
    song = std::make_shared<velmora::LoadedSong> (*song);
    velmora::save_beat_map (another, file, false);
    // The open map has no ids and the file has a document id but no revision id. The revisions are
    // equal, both empty, so only the document id can tell the two apart.
    song->map = std::make_shared<const velmora::BeatMap> (map);
    p.songLoaded (song, false);
    edit (p, 3.0);
    p.save (false);
    ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
    EXPECT_TRUE (p.otherVersionAtTarget());
    EXPECT_EQ (idsAt (file), another.doc.docId + "/");
}

// saveAs takes the target first and then the path the user agreed to replace. Only when they are
// the same may a different map at the target be overwritten without asking.
TEST_F (Saves, SaveAsReplacesUnaskedOnlyThePathTheUserConfirmed)
{
    auto& p = make();
    install (p);
    // Another song's map sits where a name completed after the chooser would land.
    auto another = *p.editHistory().current();
    another.doc.docId = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    const auto live = folder.path() / "Live.velmora";
    velmora::save_beat_map (another, live, false);

    // The user confirmed "Live" but the target is "Live.velmora", so the other song's map stays
    // and the question is raised.
    p.saveAs (live, folder.path() / "Live");
    ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
    EXPECT_TRUE (p.otherVersionAtTarget());
    EXPECT_EQ (velmora::read_map_header (live)->docId, another.doc.docId);

    p.saveAs (live, live);
    // The count is 1 because the attempt that ended in a question does not count as a save.
    ASSERT_TRUE (pump_until ([&] { return p.savedCount() == 1 && ! p.isSaving(); }));
    EXPECT_EQ (revisionAt (live), currentRevision (p));
}

// In the plug-in, Save as leaves mapPath alone, whereas in the standalone it moves to the target.
// The map's own file is never written here, so the map still counts as modified.
TEST_F (Saves, APluginSaveAsWritesACopyAndKeepsTheMapsOwnPlace)
{
    auto& p = make (true);
    install (p);
    edit (p, 2.0);
    const auto own = p.mapPath();
    const auto copy = folder.path() / "copy.velmora";
    p.saveAs (copy, copy);
    ASSERT_TRUE (pump_until ([&] { return p.savedCount() == 1 && ! p.isSaving(); }));
    EXPECT_EQ (p.mapPath(), own);
    EXPECT_FALSE (std::filesystem::exists (own));
    EXPECT_EQ (revisionAt (copy), currentRevision (p));
    EXPECT_TRUE (p.editHistory().is_modified()) << "a copy does not save the map";
}

TEST_F (Saves, AFailedSaveSaysSoAndTheStandaloneAddsWhereToSaveInstead)
{
    const std::string added = " Nothing is lost: the map is still open. Save it somewhere else with Ctrl+Shift+S.";
    for (const bool plugin : { false, true })
    {
        auto& p = make (plugin);
        install (p);
        std::vector<bool> heard;
        p.whenSaved ([&] (bool saved) { heard.push_back (saved); });
        // The folder "missing" is never made, so the write fails. Target and confirmed path are
        // equal, which rules out the question as the cause.
        p.saveAs (folder.path() / "missing" / "song.velmora", folder.path() / "missing" / "song.velmora");
        ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
        const auto problem = p.saveProblem().toStdString();
        EXPECT_EQ (problem.rfind ("The beat map could not be saved to ", 0), 0u) << problem;
        // Checks both ways: the standalone's message must end with the advice, and the plug-in's
        // must not.
        EXPECT_EQ (problem.ends_with (added), ! plugin) << problem;
        // The failure itself ends the wait with false, before the problem is dismissed.
        EXPECT_EQ (heard, std::vector<bool> { false });
        p.dismissSaveProblem (false);
        EXPECT_TRUE (p.saveProblem().isEmpty());
    }
}

TEST_F (Saves, AFailedSaveOfASongNoLongerOpenStillReachesTheStatusLine)
{
    auto& p = make();
    install (p);
    holdJobs (p);
    p.saveAs (folder.path() / "missing" / "song.velmora", folder.path() / "missing" / "song.velmora");
    // Another song is opened while the save of the first is still held at the gate. The failure
    // then no longer concerns the open song, so it goes to the status line and not to the save
    // problem.
    install (p, 4);
    open();
    ASSERT_TRUE (pump_until ([&] { return ! p.isSaving(); }));
    EXPECT_EQ (p.statusLine().toStdString().rfind ("The beat map could not be saved to ", 0), 0u) << p.statusLine();
    EXPECT_TRUE (p.saveProblem().isEmpty());
}

TEST_F (Saves, WithoutAPlaceTheSaveProblemSaysToUseSaveAs)
{
    auto& p = make();
    auto song = std::make_shared<velmora::LoadedSong> (*velmora::test::state_song (folder.path() / "song.wav"));
    // Without an audio path there is no place beside the audio to derive a map path from.
    song->audioPath.clear();
    p.songLoaded (song, false);
    bool heard = true;
    p.whenSaved ([&] (bool saved) { heard = saved; });
    p.save (false);
    // Checked without pumping messages: the save is refused within the call, the waiting callback
    // hears false, and no job is started.
    EXPECT_EQ (p.saveProblem(), "There is no place to save this beat map to: its audio was not found. Use Save as.");
    EXPECT_FALSE (heard);
    EXPECT_FALSE (p.isSaving());
}

TEST_F (Saves, ASongOpenedFromItsAudioSavesBesideIt)
{
    auto& p = make();
    install (p);
    // The extension is added to the whole audio file name, so "song.wav" gives "song.wav.velmora"
    // and not "song.velmora".
    EXPECT_EQ (p.mapPath(), folder.path() / "song.wav.velmora");
}

} // namespace
