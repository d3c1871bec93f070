/*
 * Drives OutputFile through its whole life against a real scratch folder: construction makes a
 * temporary file beside the target, writes go there, and commit puts it in the target's place. The
 * tests leave that path at different points, by destruction, discard, a refused constructor, a
 * failed write or a failed commit. After each exit they compare the folder's names and the
 * target's old contents, so both a leftover temporary file and a damaged target show up. Error
 * texts are compared in full, which makes the wording part of what is tested.
 */
#include "core/files/files.h"

#include "file_test_support.h"

#include <memory>

namespace
{

using file_tests::contents;
using file_tests::put;
using velmora::FileError;
using velmora::OutputFile;

class OutputFileTest : public file_tests::ScratchFolder
{
protected:
    std::filesystem::path target() const { return folder / "click.wav"; }

    static void write_text (OutputFile& file, const std::string& text) { file.write (text.data(), text.size()); }

    // Runs the action and turns a FileError into its text, so a test can compare failures as
    // strings. An empty result means that nothing was thrown; an exception of another type passes
    // through and fails the test.
    template <typename Action>
    static std::string failure_of (Action&& action)
    {
        try
        {
            action();
        }
        catch (const FileError& e)
        {
            return e.what();
        }
        return "";
    }

    // The reason is given without its full stop, which is added here.
    std::string cannot_be_written (const std::string& reason) const
    {
        return target().string() + " cannot be written: " + reason + ".";
    }
};

// The 13 extra characters are one dot, eight digits and the four of ".tmp". For "click.wav" (9
// characters) the name must have 22, with the digits at indices 10 to 17. Checking the length
// first keeps the later indexing in range.
bool is_temporary_name_of (const std::string& name, const std::string& target)
{
    // target + "." + eight lower-case hex digits + ".tmp"
    if (name.size() != target.size() + 13 || name.compare (0, target.size() + 1, target + ".") != 0
        || name.compare (name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (std::size_t i = target.size() + 1; i < target.size() + 9; ++i)
        if (! ((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    return true;
}

TEST_F (OutputFileTest, CommitPutsThePiecesInPlaceOfTheTarget)
{
    put (target(), "old");
    {
        OutputFile file (target());
        write_text (file, "RIFF");
        // An empty write must add nothing and must not end the stream, since the next piece still
        // has to follow "RIFF" directly.
        write_text (file, "");
        write_text (file, std::string (100000, 'd'));

        // Taken while the file is still open, so the temporary file must be listed too. The index
        // checks below count on the target's shorter name coming first.
        const auto during = names();
        ASSERT_EQ (during.size(), 2u);
        EXPECT_EQ (during[0], "click.wav");
        EXPECT_TRUE (is_temporary_name_of (during[1], "click.wav")) << during[1];
        EXPECT_EQ (contents (target()), "old") << "the target changes only at commit";

        file.commit();
    }
    EXPECT_EQ (contents (target()), "RIFF" + std::string (100000, 'd'));
    EXPECT_EQ (names(), std::vector<std::string> { "click.wav" });
}

TEST_F (OutputFileTest, AbandoningLeavesTheTargetAsItWas)
{
    struct Case { const char* name; bool existing; bool explicit_discard; };
    const Case cases[] = {
        { "destroyed, target existed", true, false },
        { "destroyed, no target", false, false },
        { "discarded, target existed", true, true },
    };
    // The inner block ends the OutputFile's life before the folder is looked at, so the first two
    // cases test the destructor alone and the third an explicit discard followed by the
    // destructor.
    for (const auto& c : cases)
    {
        // Clears what the previous case left, so the case without a target really starts without
        // one. Removing a path that does not exist is no error here.
        std::filesystem::remove (target());
        if (c.existing)
            put (target(), "old");
        {
            OutputFile file (target());
            write_text (file, "new bytes");
            if (c.explicit_discard)
                file.discard();
        }
        EXPECT_EQ (names(), c.existing ? std::vector<std::string> { "click.wav" } : std::vector<std::string> {}) << c.name;
        if (c.existing)
        {
            EXPECT_EQ (contents (target()), "old") << c.name;
        }
    }
}

TEST_F (OutputFileTest, AClosedFileAcceptsNoFurtherWriteOrCommit)
{
    struct Case { const char* name; bool commit_first; bool then_write; };
    const Case cases[] = {
        { "commit twice", true, false },
        { "write after commit", true, true },
        { "commit after discard", false, false },
        { "write after discard", false, true },
    };
    for (const auto& c : cases)
    {
        OutputFile file (target());
        write_text (file, "x");
        if (c.commit_first)
            file.commit();
        else
            file.discard();
        // Commit and discard both close the file for good, so all four combinations must end in
        // the same message, whichever call comes second.
        const std::string message = c.then_write ? failure_of ([&] { write_text (file, "y"); })
                                                 : failure_of ([&] { file.commit(); });
        EXPECT_EQ (message, target().string() + " is closed already.") << c.name;
        EXPECT_EQ (names(), c.commit_first ? std::vector<std::string> { "click.wav" } : std::vector<std::string> {}) << c.name;
        // The committed cases leave a target behind; without this the discard cases, which expect
        // an empty folder, would find it.
        std::filesystem::remove (target());
    }
}

TEST_F (OutputFileTest, AMissingFolderIsNamedAtConstruction)
{
    // A parent that exists but is a plain file must be reported like one that is missing.
    put (folder / "plain", "a file, not a folder");
    for (const auto& parent : { folder / "missing", folder / "plain" })
    {
        const auto path = parent / "click.wav";
        // The action only constructs the file, so the message can come from nowhere but the
        // constructor.
        EXPECT_EQ (failure_of ([&] { OutputFile file (path); }),
                   path.string() + " cannot be written: the folder " + parent.string() + " is not there.");
    }
    EXPECT_EQ (names(), std::vector<std::string> { "plain" });
}

TEST_F (OutputFileTest, AReadOnlyFolderRefusesAtConstruction)
{
    put (target(), "old");
    // Read and execute still let the test list the folder and open the target, while making a new
    // entry needs the write bit that is now gone.
    std::filesystem::permissions (folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (! file_tests::permissions_stop_writes (folder))
        GTEST_SKIP() << "permission bits do not stop this user (root) from writing";

    EXPECT_EQ (failure_of ([&] { OutputFile file (target()); }),
               cannot_be_written ("no file can be made in its folder (permission denied)"));
    EXPECT_EQ (contents (target()), "old");
    EXPECT_EQ (names(), std::vector<std::string> { "click.wav" });
}

TEST_F (OutputFileTest, ADiskThatFillsUpFailsAndDiscards)
{
    // A small write fails only when commit flushes it; a large one fails in write itself.
    struct Case { const char* name; std::size_t size; bool fails_in_write; };
    const Case cases[] = {
        { "fails at commit", 100, false },
        { "fails in write", 1 << 20, true },
    };
    for (const auto& c : cases)
    {
        put (target(), "old");
        auto file = std::make_unique<OutputFile> (target());
        std::string message;
        {
            // The limit lasts only for this inner block, so the checks after it run without it.
            // Both sizes, 100 and 1048576, are above 16.
            const file_tests::FileSizeLimit limit (16);
            message = failure_of ([&] { write_text (*file, std::string (c.size, 'x')); });
            if (! c.fails_in_write)
            {
                // The small write must report nothing yet, which shows that a write that returns
                // is no proof that the bytes were stored.
                EXPECT_EQ (message, "") << c.name;
                message = failure_of ([&] { file->commit(); });
            }
        }
        EXPECT_EQ (message, cannot_be_written ("the file is larger than this system allows")) << c.name;
        EXPECT_EQ (names(), std::vector<std::string> { "click.wav" }) << c.name;
        EXPECT_EQ (contents (target()), "old") << c.name;
        // The failure itself closed the file, whether it came from write or commit, so a retry
        // cannot put a partial file in place.
        EXPECT_EQ (failure_of ([&] { file->commit(); }), target().string() + " is closed already.") << c.name;
    }
}

TEST_F (OutputFileTest, AFailureOnARealDiskSaysWhatFailed)
{
    const auto disk = folder / "disk";
    const auto path = disk / "click.wav";
    for (const auto& c : file_tests::disk_failures())
    {
        // The message, the target's contents and the folder listing are joined into one string
        // while the disk is still there, and compared once outside.
        const auto seen = file_tests::on_small_disk (disk, c.options, [&] {
            put (path, "old");
            // This text cannot equal the expected string, so a failed setup shows up in the
            // comparison below instead of passing.
            if (c.read_only && ! file_tests::make_read_only (disk))
                return std::string ("the disk could not be made read-only");
            // Construction, write and commit share one action because the failing step may differ
            // from case to case.
            const auto message = failure_of ([&] {
                OutputFile file (path);
                write_text (file, std::string (c.size, 'x'));
                file.commit();
            });
            return message + "|" + contents (path) + "|" + file_tests::listing (disk);
        });
        if (! seen.has_value())
            GTEST_SKIP() << "this system lets no test mount a small disk of its own";
        EXPECT_EQ (*seen, path.string() + c.ending + "|old|click.wav ") << c.name;
    }
}

TEST_F (OutputFileTest, ACommitThatCannotRenameDiscards)
{
    // A file cannot be renamed over a folder, so construction and write succeed and only the last
    // step of commit fails. The folder and what is inside it must survive.
    std::filesystem::create_directory (target());
    put (target() / "inside", "kept");
    OutputFile file (target());
    write_text (file, "new");
    EXPECT_EQ (failure_of ([&] { file.commit(); }), target().string() + " could not be put in place: it is a folder (error 21)");
    EXPECT_EQ (names(), std::vector<std::string> { "click.wav" });
    EXPECT_EQ (contents (target() / "inside"), "kept");
    EXPECT_EQ (failure_of ([&] { file.commit(); }), target().string() + " is closed already.");
}

} // namespace
