/*
 * Checks that velmora::write_file_atomically either puts the given bytes at the target or throws a
 * FileError and leaves what stood there, with no temporary file left over. The tests arrange a
 * state in a scratch folder, call the writer, then compare the target through contents and the
 * folder's entries through names. Failures come from real system means: a file size limit, a small
 * tmpfs, permission bits, or a folder at the target's name. Writes that need a private mount or a
 * switch of user run in a child process that reports back through a pipe.
 */
#include "core/files/files.h"

#include "file_test_support.h"

#include <optional>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

using file_tests::contents;
using file_tests::put;
using velmora::FileError;

class AtomicWrite : public file_tests::ScratchFolder
{
protected:
    // Writes and returns the FileError's text, or "" when nothing was thrown.
    static std::string failure_of (const std::filesystem::path& target, const std::string& bytes, bool durable)
    {
        // A write that wrongly succeeds yields "", which equals none of the expected messages, so
        // the comparison still fails. Exceptions other than FileError pass through.
        try
        {
            velmora::write_file_atomically (target, bytes, durable);
        }
        catch (const FileError& e)
        {
            return e.what();
        }
        return "";
    }
};

struct WriteCase
{
    const char* name;
    std::optional<std::string> before;
    std::string bytes;
    bool durable;
};

TEST_F (AtomicWrite, PutsTheBytesInPlaceAndLeavesOnlyTheTarget)
{
    // The replacing cases go from 22 bytes to 3, so overwriting without cutting the file would
    // leave a tail. The last case builds its string in a loop because a literal starting with a
    // zero byte would become an empty string.
    const WriteCase cases[] = {
        { "new file", std::nullopt, "{\"schemaVersion\":3}\n", false },
        { "new file, durable", std::nullopt, "{\"schemaVersion\":3}\n", true },
        { "replaces", "old and longer content", "new", false },
        { "replaces, durable", "old and longer content", "new", true },
        { "empty bytes", "old", "", false },
        { "empty bytes, durable", std::nullopt, "", true },
        { "every byte value", std::nullopt, [] { std::string s; for (int i = 0; i < 256; ++i) s += char (i); return s; }(), true },
    };
    for (const auto& c : cases)
    {
        const auto target = folder / "doc.velmora";
        // The cases share one target, so the previous result has to go first. Removing a file that
        // is not there is no error.
        std::filesystem::remove (target);
        if (c.before)
            put (target, *c.before);

        velmora::write_file_atomically (target, c.bytes, c.durable);
        EXPECT_EQ (contents (target), c.bytes) << c.name;
        EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" }) << c.name;
    }
}

TEST_F (AtomicWrite, TakesAByteSpanOrAPointerAndLength)
{
    // The zero at the end would be lost if the data were handled as C text; both calls must write
    // all 7 bytes.
    const std::vector<unsigned char> bytes = { 0x93, 'N', 'U', 'M', 'P', 'Y', 0 };
    velmora::write_file_atomically (folder / "a.npy", std::span<const unsigned char> (bytes), false);
    velmora::write_file_atomically (folder / "b.npy", bytes.data(), bytes.size(), false);
    const std::string expected (bytes.begin(), bytes.end());
    EXPECT_EQ (contents (folder / "a.npy"), expected);
    EXPECT_EQ (contents (folder / "b.npy"), expected);
}

TEST_F (AtomicWrite, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    const auto target = folder / "doc.velmora";
    // The umask belongs to the whole process, so the old one is kept for the end. Under 022 a file
    // created with 0666 gets 0666 & ~022 = 0644.
    const mode_t before = ::umask (022);
    // 0666 has bits this umask would strip, so it survives only if the mode is set apart from
    // creation. 0400 denies its owner writing, yet the file must still be replaceable.
    for (const mode_t mode : { 0600, 0640, 0666, 0400, 0604 })
        for (const bool durable : { false, true })
        {
            // After a 0400 round, put could not open the old file for writing unless run by root,
            // so each round starts afresh.
            std::filesystem::remove (target);
            put (target, "old");
            ASSERT_EQ (::chmod (target.c_str(), mode), 0);
            velmora::write_file_atomically (target, std::string ("new"), durable);
            struct stat facts {};
            ASSERT_EQ (::stat (target.c_str(), &facts), 0);
            EXPECT_EQ (facts.st_mode & 07777, mode) << std::oct << mode << " durable " << durable;
            EXPECT_EQ (contents (target), "new");
        }
    std::filesystem::remove (target);
    velmora::write_file_atomically (target, std::string ("new"), false);
    struct stat facts {};
    ASSERT_EQ (::stat (target.c_str(), &facts), 0);
    EXPECT_EQ (facts.st_mode & 07777, 0644u) << "a new file";
    ::umask (before);
}

TEST_F (AtomicWrite, AReplacedFileKeepsItsOwnerWhereTheWriterMayGiveIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const passwd* nobody = ::getpwnam ("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "there is no user \"nobody\" to own the file";
    const auto target = folder / "doc.velmora";
    put (target, "old");
    // The old file now belongs to another user, so a replacement made by root stays root's unless
    // owner and group are carried over.
    ASSERT_EQ (::chown (target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ (::chmod (target.c_str(), 0666), 0);
    velmora::write_file_atomically (target, std::string ("new"), true);
    struct stat facts {};
    ASSERT_EQ (::stat (target.c_str(), &facts), 0);
    EXPECT_EQ (facts.st_uid, nobody->pw_uid);
    EXPECT_EQ (facts.st_gid, nobody->pw_gid);
    EXPECT_EQ (facts.st_mode & 07777, 0666u);
}

TEST_F (AtomicWrite, AMissingFolderIsNamed)
{
    put (folder / "plain", "a file, not a folder");
    struct Case { const char* name; std::filesystem::path parent; };
    const Case cases[] = {
        { "no such folder", folder / "missing" },
        { "folder path is a file", folder / "plain" },
    };
    for (const auto& c : cases)
        for (const bool durable : { false, true })
        {
            const auto target = c.parent / "doc.velmora";
            EXPECT_EQ (failure_of (target, "bytes", durable),
                       target.string() + " cannot be written: the folder " + c.parent.string() + " is not there.")
                << c.name;
            // The single entry also shows that the missing parent was not created along the way.
            EXPECT_EQ (names(), std::vector<std::string> { "plain" }) << c.name;
        }
}

TEST_F (AtomicWrite, ADiskThatFillsUpFailsTheWriteAndKeepsTheOldFile)
{
    const auto target = folder / "doc.velmora";
    for (const bool durable : { false, true })
    {
        put (target, "old");
        std::string message;
        {
            // The block lifts the limit before the checks run. SIGXFSZ is ignored meanwhile, so
            // passing 16 bytes makes the write return an error instead of killing the process.
            const file_tests::FileSizeLimit limit (16);
            message = failure_of (target, std::string (100000, 'x'), durable);
        }
        EXPECT_EQ (message, target.string() + " cannot be written: the file is larger than this system allows.")
            << "durable " << durable;
        EXPECT_EQ (contents (target), "old");
        EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" }) << "no temporary file may stay";
    }
}

TEST_F (AtomicWrite, AFailureOnARealDiskSaysWhatFailed)
{
    const auto disk = folder / "disk";
    const auto target = disk / "doc.velmora";
    for (const auto& c : file_tests::disk_failures())
        for (const bool durable : { false, true })
        {
            // The mount exists only in the child, so message, old content and listing are gathered
            // there and sent back as one string. With nr_inodes=2, the disk's root and the old
            // file use up both inodes, which leaves none for a temporary file.
            const auto seen = file_tests::on_small_disk (disk, c.options, [&] {
                put (target, "old");
                // The old file must be in place before the disk turns read-only, as put could not
                // write it afterwards.
                if (c.read_only && ! file_tests::make_read_only (disk))
                    return std::string ("the disk could not be made read-only");
                const auto message = failure_of (target, std::string (c.size, 'x'), durable);
                return message + "|" + contents (target) + "|" + file_tests::listing (disk);
            });
            if (! seen.has_value())
                GTEST_SKIP() << "this system lets no test mount a small disk of its own";
            EXPECT_EQ (*seen, target.string() + c.ending + "|old|doc.velmora ") << c.name << ", durable " << durable;
        }
}

TEST_F (AtomicWrite, AReadOnlyFolderFailsTheWriteAndKeepsTheOldFile)
{
    const auto target = folder / "doc.velmora";
    put (target, "old");
    // Read and search rights stay so that contents and names still work; TearDown restores the
    // write right before it removes the folder.
    std::filesystem::permissions (folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (! file_tests::permissions_stop_writes (folder))
        GTEST_SKIP() << "permission bits do not stop this user (root) from writing";

    for (const bool durable : { false, true })
    {
        EXPECT_EQ (failure_of (target, "new", durable),
                   target.string() + " cannot be written: no file can be made in its folder (permission denied).");
        EXPECT_EQ (contents (target), "old");
        EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" });
    }
}

TEST_F (AtomicWrite, ADurableWriteSucceedsUnderAUmaskThatTakesAwayWriting)
{
    // Root ignores permission bits, so the write runs as "nobody" in a child process; any other
    // user meets the bits as they stand and writes as itself.
    const bool as_root = ::geteuid() == 0;
    const passwd* nobody = as_root ? ::getpwnam ("nobody") : nullptr;
    if (as_root && nobody == nullptr)
        GTEST_SKIP() << "running as root and there is no user \"nobody\" to switch to";
    if (as_root)
    {
        // mkdtemp opens the folder to its owner alone, so after the switch the child could not
        // create files in it.
        ASSERT_EQ (::chown (folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const auto target = folder / "doc.velmora";

    int report[2];
    ASSERT_EQ (::pipe (report), 0);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        ::close (report[0]);
        // The user changes last, because giving up root also gives up the right to change groups.
        // Code 2 sets a refused switch apart from a failed write, which is 1.
        if (as_root && (::setgroups (0, nullptr) != 0 || ::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0))
            ::_exit (2);
        ::umask (0222);
        std::string failure;
        // An exception leaving this block would let the child go on running the test program
        // beside its parent.
        try
        {
            velmora::write_file_atomically (target, std::string ("saved"), true);
        }
        catch (const std::exception& e)
        {
            failure = e.what();
        }
        (void) ! ::write (report[1], failure.data(), failure.size());
        ::_exit (failure.empty() ? 0 : 1);
    }
    ::close (report[1]);
    // The read ends only once no write end is open, hence the close above. Reading before waitpid
    // keeps the child from blocking on a full pipe.
    const std::string failure = file_tests::read_all (report[0]);
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    if (WEXITSTATUS (status) == 2)
        GTEST_SKIP() << "this system does not let root switch to the user \"nobody\"";

    EXPECT_EQ (WEXITSTATUS (status), 0) << failure;
    EXPECT_EQ (failure, "");
    EXPECT_EQ (contents (target), "saved");
    EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" });
    struct stat info {};
    ASSERT_EQ (::stat (target.c_str(), &info), 0);
    // With each write bit masked, 0666 & ~0222 = 0444, so even the owner may not reopen the file
    // for writing.
    EXPECT_EQ (info.st_mode & 0777, 0444u) << "the umask decides the mode of the saved file";
}

TEST_F (AtomicWrite, ARenameThatFailsRemovesTheTemporaryFile)
{
    // A non-empty folder standing at the target's name cannot be replaced by a file.
    const auto target = folder / "doc.velmora";
    // The new bytes can be written in full here; it is the rename onto a folder that is refused,
    // with EISDIR, 21 on Linux.
    std::filesystem::create_directory (target);
    put (target / "inside", "kept");
    for (const bool durable : { false, true })
    {
        EXPECT_EQ (failure_of (target, "new", durable), target.string() + " could not be put in place: it is a folder (error 21)")
            << "durable " << durable;
        EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" });
        EXPECT_EQ (contents (target / "inside"), "kept");
    }
}

TEST_F (AtomicWrite, WritersRacingForOneTargetNeverShareATemporaryFile)
{
    const auto target = folder / "doc.velmora";
    // Each version is 4096 times one letter, 'a' to 'd', so a mix of two writes equals none of
    // them. The vector is filled before the threads start, as they hold references into it.
    std::vector<std::string> versions;
    for (int t = 0; t < 4; ++t)
        versions.push_back (std::string (4096, char ('a' + t)));

    std::vector<std::thread> writers;
    for (const auto& version : versions)
        writers.emplace_back ([&target, &version] {
            for (int i = 0; i < 25; ++i)
                velmora::write_file_atomically (target, version, false);
        });
    for (auto& w : writers)
        w.join();

    const std::string last = contents (target);
    EXPECT_NE (std::find (versions.begin(), versions.end(), last), versions.end()) << "the target must hold one whole version";
    EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" });
}

} // namespace
