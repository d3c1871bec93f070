// The save queue: one save in flight, one waiting, and what each end of a save starts or reports.

#include "core/saving/save_queue.h"

#include <gtest/gtest.h>

namespace velmora
{
namespace
{

// The three ends a save can have here. The one blocked by another document carries no error text,
// just like a written one, so the queue has to go by written and kind.
const SaveOutcome written { true, SaveKind::SameDocument, "" };
const SaveOutcome failed { false, SaveKind::NewFile, "The beat map could not be saved to /x/song.wav.velmora. The disk is full." };
const SaveOutcome other_there { false, SaveKind::OtherDocument, "" };

SaveRequest own (const char* path) { return { path, false, true }; }
SaveRequest copy (const char* path) { return { path, true, false }; }

TEST (SaveQueue, ThreeQuickSavesRunTheFirstAndThenOnlyTheThird)
{
    SaveQueue queue;
    // True tells the caller to start this save now. While it runs, further requests return false
    // and are kept waiting, with room for one: the third takes the place of the second.
    ASSERT_TRUE (queue.request (own ("/a.velmora"), 1, "r1"));
    EXPECT_FALSE (queue.request (copy ("/b.velmora"), 1, "r2"));
    EXPECT_FALSE (queue.request (copy ("/c.velmora"), 1, "r3"));
    // The last two arguments are the song and the revision open at the moment the save ends.
    // Comparing them with those of the request shows whether the song was replaced or edited
    // meanwhile.
    const FinishedSave end = queue.finished (written, 1, "r3");
    ASSERT_TRUE (end.entry);
    EXPECT_EQ (end.entry->request.path, "/a.velmora");
    EXPECT_TRUE (end.sameSong);
    EXPECT_TRUE (end.markSaved);
    ASSERT_TRUE (end.next);
    EXPECT_EQ (end.next->path, "/c.velmora");
    EXPECT_FALSE (queue.waiting);
    // The next save is handed out but is not yet in flight. The caller has to pass it to request
    // again, which then finds the queue free.
    EXPECT_FALSE (queue.current);
}

TEST (SaveQueue, TheSameSaveAgainWithoutAnEditIsDroppedAndTheCallerHearsTrue)
{
    SaveQueue queue;
    (void) queue.request (own ("/a.velmora"), 1, "r1");
    (void) queue.request (own ("/a.velmora"), 1, "r1");
    queue.awaited = true;
    const FinishedSave end = queue.finished (written, 1, "r1");
    // The waiting request has the same path and revision as what was just written, so running it
    // would change nothing. With no save left to wait for, the answer is due now.
    EXPECT_FALSE (end.next);
    EXPECT_TRUE (end.reportNow);
    EXPECT_TRUE (end.reportValue);
    // Giving the answer clears the flag, so a later save does not report to the same caller twice.
    EXPECT_FALSE (queue.awaited);
}

TEST (SaveQueue, AnEditDuringAnAwaitedOwnFileSaveStartsAFollowUpAndTellsOnlyAfterIt)
{
    SaveQueue queue;
    (void) queue.request (own ("/a.velmora"), 1, "r1");
    queue.awaited = true;
    // The save wrote r1 but the song is now at r2, so the file is already behind. An awaited
    // caller wants the song as it is now, hence the follow-up to the same path.
    const FinishedSave first = queue.finished (written, 1, "r2");
    ASSERT_TRUE (first.next);
    EXPECT_EQ (first.next->path, "/a.velmora");
    EXPECT_TRUE (first.next->ownFile);
    EXPECT_FALSE (first.next->replaceOther);
    EXPECT_FALSE (first.reportNow);
    EXPECT_TRUE (queue.awaited);

    // Asked for at r2, so the second end finds request and song at the same revision and can
    // report true.
    ASSERT_TRUE (queue.request (*first.next, 1, "r2"));
    const FinishedSave second = queue.finished (written, 1, "r2");
    EXPECT_FALSE (second.next);
    EXPECT_TRUE (second.reportNow);
    EXPECT_TRUE (second.reportValue);
}

TEST (SaveQueue, ACopyWrittenElsewhereIsSavedForTheCallerEvenAfterAnEdit)
{
    struct Case
    {
        const char* name;
        const char* revisionNow;
        bool expected;
    };
    const Case cases[] = { { "no edit since", "r1", true }, { "edited since", "r2", true } };
    for (const auto& c : cases)
    {
        SaveQueue queue;
        (void) queue.request (SaveRequest { "/copy.velmora", true, false }, 1, "r1");
        queue.awaited = true;
        // A copy is finished once it is written. Unlike a save to the song's own file, an edit
        // made meanwhile starts no follow-up, and the song is not marked saved because its own
        // file did not change.
        const FinishedSave end = queue.finished (written, 1, c.revisionNow);
        EXPECT_FALSE (end.next) << c.name;
        EXPECT_FALSE (end.markSaved) << c.name;
        EXPECT_TRUE (end.reportNow) << c.name;
        EXPECT_EQ (end.reportValue, c.expected) << c.name;
    }
}

TEST (SaveQueue, AnotherDocumentAsksForConsentAndKeepsTheCallerWaiting)
{
    SaveQueue queue;
    (void) queue.request (own ("/a.velmora"), 1, "r1");
    (void) queue.request (copy ("/b.velmora"), 1, "r1");
    queue.awaited = true;
    const FinishedSave end = queue.finished (other_there, 1, "r1");
    EXPECT_TRUE (end.needConsent);
    // The waiting copy is not started, since the question about the first save is still open. The
    // caller gets no answer for the same reason: consent may yet lead to a written file.
    EXPECT_FALSE (end.next);
    EXPECT_FALSE (end.reportNow);
    EXPECT_TRUE (queue.awaited);
    EXPECT_TRUE (queue.take_changed());
    // Reading the flag also clears it, so one change is seen once.
    EXPECT_FALSE (queue.take_changed());
}

TEST (SaveQueue, AFailedSaveDropsTheWaitingOneAndReportsFalse)
{
    SaveQueue queue;
    (void) queue.request (own ("/a.velmora"), 1, "r1");
    (void) queue.request (copy ("/b.velmora"), 1, "r1");
    queue.awaited = true;
    const FinishedSave end = queue.finished (failed, 1, "r1");
    EXPECT_EQ (end.error, failed.error);
    // After a failure the waiting save is given up instead of tried, and the caller hears false at
    // once.
    EXPECT_FALSE (end.next);
    EXPECT_TRUE (end.reportNow);
    EXPECT_FALSE (end.reportValue);
}

TEST (SaveQueue, ASaveOfAReplacedSongStillReportsItsFailure)
{
    struct Case
    {
        const char* name;
        SaveOutcome outcome;
        std::string error;
    };
    const Case cases[] = {
        { "write failed", failed, failed.error },
        { "other document", other_there,
          "The beat map was not saved to /a.velmora because another file is there, and its song is no longer open." },
        { "written", written, "" },
    };
    for (const Case& c : cases)
    {
        SaveQueue queue;
        (void) queue.request (own ("/a.velmora"), 1, "r1");
        queue.awaited = true;
        // The request belonged to song 1 and song 2 is open now. Consent can no longer be asked
        // for, so a blocked save turns into an error sentence. Even a written save reports false,
        // as the song now open was not saved by it.
        const FinishedSave end = queue.finished (c.outcome, 2, "new");
        EXPECT_FALSE (end.sameSong) << c.name;
        EXPECT_FALSE (end.markSaved) << c.name;
        EXPECT_FALSE (end.needConsent) << c.name;
        EXPECT_EQ (end.error, c.error) << c.name;
        EXPECT_TRUE (end.reportNow) << c.name;
        EXPECT_FALSE (end.reportValue) << c.name;
    }
}

TEST (SaveQueue, AWaitingSaveOfTheNewSongStartsAfterTheOldSongsSave)
{
    SaveQueue queue;
    (void) queue.request (own ("/a.velmora"), 1, "r1");
    (void) queue.request (own ("/new.velmora"), 2, "n1");
    queue.awaited = true;
    const FinishedSave end = queue.finished (written, 2, "n1");
    // The waiting request carries song 2, the one now open, so the end of song 1's save starts it.
    // The awaited answer moves on to that save.
    ASSERT_TRUE (end.next);
    EXPECT_EQ (end.next->path, "/new.velmora");
    EXPECT_FALSE (end.reportNow);
    EXPECT_TRUE (queue.awaited);
}

TEST (SaveQueue, NothingInFlightGivesAnEmptyEnd)
{
    SaveQueue queue;
    queue.awaited = true;
    const FinishedSave end = queue.finished (written, 1, "r1");
    // An end without a request in flight is ignored, and a waiting caller stays waiting.
    EXPECT_FALSE (end.entry);
    EXPECT_FALSE (end.reportNow);
    EXPECT_TRUE (queue.awaited);
}

} // namespace
} // namespace velmora
