// The processor's exports: files already there are asked about, a cancel and a failure reach
// different lines, progress is posted only when its whole percent changes, and closing lets a
// running export finish.

#include "tests/app/state/processor_fixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace
{

using velmora::test::pump_until;
using Exports = velmora::test::StateProcessor;

// Reads the whole file in binary, so the bytes compare exactly as written; a file that cannot be
// opened gives an empty string rather than an error.
std::string contentOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F (Exports, FilesAlreadyThereRaiseTheQuestionAndDecliningWritesNothing)
{
    auto& p = make();
    install (p);
    edit (p, 2.0);
    p.startExport (false);
    ASSERT_TRUE (pump_until ([&] { return p.exportState().count == 1; }));
    ASSERT_FALSE (p.exportState().written.empty()) << p.exportState().summary;
    const auto written = folder.path() / p.exportState().written.front();
    // The temporary stream closes at the end of this statement, so the marker text is on disk
    // before the next export looks at the folder.
    std::ofstream (written, std::ios::binary) << "kept";

    p.startExport (false);
    // Waits on running rather than count, because an export that stops at the question leaves
    // count at 1.
    ASSERT_TRUE (pump_until ([&] { return ! p.exportState().running; }));
    const auto& asked = p.exportState();
    EXPECT_TRUE (asked.replaceQuestion);
    EXPECT_EQ (asked.toReplace, std::vector<std::string> { written.filename().string() });
    EXPECT_EQ (asked.count, 1u);

    p.dismissExportResult();
    EXPECT_FALSE (p.exportState().replaceQuestion);
    EXPECT_TRUE (p.exportState().toReplace.empty());
    EXPECT_EQ (contentOf (written), "kept");

    // Passing true replaces the files without asking, so this run finishes and raises count to 2.
    p.startExport (true);
    ASSERT_TRUE (pump_until ([&] { return p.exportState().count == 2; }));
    EXPECT_NE (contentOf (written), "kept");
    EXPECT_EQ (p.resultLine(), p.exportState().summary);
}

TEST_F (Exports, ASecondStartWhileOneRunsDoesNothing)
{
    auto& p = make();
    install (p);
    edit (p, 2.0);
    // With jobs held, the first export cannot finish before the second start, and the job count is
    // read while it is still waiting.
    holdJobs (p);
    p.startExport (true);
    p.startExport (true);
    EXPECT_EQ (p.jobCount(), 1u);
    open();
    ASSERT_TRUE (pump_until ([&] { return p.exportState().count == 1; }));
}

TEST_F (Exports, ACancelGoesToTheResultLineAndAFailedFileToTheStatusLine)
{
    auto& p = make();
    install (p);
    edit (p, 2.0);
    holdJobs (p);
    p.startExport (true);
    // The cancel arrives before the held job has run, so that nothing is written does not depend
    // on timing. A cancelled export still raises count.
    p.cancelExport();
    EXPECT_TRUE (p.exportState().cancelling);
    open();
    ASSERT_TRUE (pump_until ([&] { return p.exportState().count == 1; }));
    EXPECT_TRUE (p.exportState().cancelled);
    EXPECT_FALSE (p.exportState().problem);
    EXPECT_EQ (p.resultLine(), "Export cancelled: nothing was written.");
    EXPECT_TRUE (p.statusLine().isEmpty());
    EXPECT_TRUE (std::filesystem::is_empty (folder.path()));

    // A folder where the file should go cannot be replaced by it.
    p.startExport (true);
    // This export succeeds and is run to learn the file name that the next one, of the same edited
    // map, will use.
    ASSERT_TRUE (pump_until ([&] { return p.exportState().count == 2; }));
    ASSERT_FALSE (p.exportState().written.empty()) << p.exportState().summary;
    const auto blocked = folder.path() / p.exportState().written.front();
    // The file has to go first, as a directory cannot be created where a file stands.
    std::filesystem::remove (blocked);
    std::filesystem::create_directory (blocked);
    // An entry inside means that a plain remove cannot clear the folder out of the way either.
    std::filesystem::create_directory (blocked / "inside");
    // Clears what the successful export reported, so that the empty result line checked below
    // tells about the failed one.
    p.dismissResult();
    p.startExport (true);
    ASSERT_TRUE (pump_until ([&] { return p.exportState().count == 3; }));
    EXPECT_TRUE (p.exportState().problem);
    EXPECT_FALSE (p.statusLine().isEmpty());
    EXPECT_EQ (p.statusLine(), p.exportState().summary);
    EXPECT_TRUE (p.resultLine().isEmpty());
}

TEST_F (Exports, ProgressIsPostedOnlyWhenItsWholePercentChanges)
{
    std::vector<double> posted;
    const auto progress = vm_app::percentSteps ([&] (double fraction, const std::string&) { posted.push_back (fraction); });
    for (const double fraction : { 0.004, 0.009, 0.011, 0.019, 0.5, 1.0, 1.0 })
        progress (fraction, "Writing");
    // 0.004 is posted as the first value, at 0 percent; 0.009 is still 0 and is dropped; 0.011
    // reaches 1 and 0.019 stays there; the second 1.0 repeats 100. The fractions are passed on as
    // given, not rounded.
    EXPECT_EQ (posted, (std::vector<double> { 0.004, 0.011, 0.5, 1.0 }));
}

TEST_F (Exports, ClosingTheProcessorLetsARunningExportWriteItsFiles)
{
    auto& p = make();
    install (p);
    edit (p, 2.0);
    holdJobs (p);
    p.startExport (true);
    // The job starts only once the destructor waits for it; it writes every file all the same,
    // and its continuation finds no processor.
    std::thread opener ([this] {
        // The test's own thread is blocked in the destructor by then, so the job has to be
        // released from another one.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        open();
    });
    // From here on p refers to a destroyed processor and must not be used.
    processor.reset();
    opener.join();
    // Runs the messages still queued, so that a continuation reaching for the destroyed processor
    // would do so within this test.
    velmora::test::pump_for (100);

    // The same export on a processor that stays open names the files to expect.
    auto& again = make();
    install (again);
    edit (again, 2.0);
    std::vector<std::string> closedWith;
    // Listed before the second export starts, so these names can only come from the closed
    // processor.
    for (const auto& entry : std::filesystem::directory_iterator (folder.path()))
        closedWith.push_back (entry.path().filename().string());
    // Directory iteration has no set order, so both lists are sorted before they are compared.
    std::sort (closedWith.begin(), closedWith.end());
    ASSERT_FALSE (closedWith.empty()) << "closing threw the export away";
    for (const auto& name : closedWith)
        EXPECT_FALSE (name.ends_with (".tmp")) << name;
    // The files already exist, so false would stop at the question and count would not reach 1.
    again.startExport (true);
    ASSERT_TRUE (pump_until ([&] { return again.exportState().count == 1; }));
    auto written = again.exportState().written;
    std::sort (written.begin(), written.end());
    EXPECT_EQ (closedWith, written);
}

} // namespace
