/*
 * Checks writing new files, reading files, locking between holders, and the suffixes for temporary
 * names. The write and read tests turn a thrown FileError into its text and compare that whole,
 * while read_regular_file reports through an outcome, a message and the bytes it returns. Some
 * lock tests need a holder in another process: LockHeldByChild forks one that answers over one
 * pipe and waits for its release over another. A test must call wait_until_held before it tries
 * the lock itself, or the two would race for it.
 */
#include "core/files/files.h"

#include "file_test_support.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <set>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using file_tests::contents;
using file_tests::put;
using velmora::FileError;

class NewFileAndRead : public file_tests::ScratchFolder
{
};

std::string failure_of_new_file (const std::filesystem::path& path, const std::string& bytes)
{
    try
    {
        velmora::write_new_file (path, bytes.data(), bytes.size());
    }
    catch (const FileError& e)
    {
        return e.what();
    }
    return "";
}

std::string failure_of_read (const std::filesystem::path& path)
{
    try
    {
        (void) velmora::read_file (path);
    }
    catch (const FileError& e)
    {
        return e.what();
    }
    return "";
}

TEST_F (NewFileAndRead, BytesWrittenReadBackExactly)
{
    std::string every;
    for (int i = 0; i < 256; ++i)
        every += char (i);
    // An empty file must read back as no bytes rather than as an error. The last case is 3 << 20 =
    // 3145728 bytes long.
    const std::string cases[] = { "", "one line\n", every, std::string (3 << 20, '\x5A') };
    int n = 0;
    for (const auto& bytes : cases)
    {
        // write_new_file refuses a path that is taken, so each case gets its own, file0 to file3.
        const auto path = folder / ("file" + std::to_string (n++));
        velmora::write_new_file (path, bytes.data(), bytes.size());
        const auto back = velmora::read_file (path);
        EXPECT_EQ (std::string (back.begin(), back.end()), bytes) << path;
    }
}

TEST_F (NewFileAndRead, ANewFileRefusesAnythingAlreadyThere)
{
    put (folder / "existing", "keep me");
    std::filesystem::create_directory (folder / "a folder");
    std::filesystem::create_symlink (folder / "nowhere", folder / "dangling link");
    put (folder / "plain", "a file");

    struct Case { const char* name; std::filesystem::path path; std::string ending; };
    // For the dangling link, exists would follow it, find no "nowhere" and answer false, though
    // the name itself is taken. A fault in the parent folder has a different ending from a taken
    // name.
    const Case cases[] = {
        { "existing file", folder / "existing", " is already there." },
        { "existing folder", folder / "a folder", " is already there." },
        { "dangling link", folder / "dangling link", " is already there." },
        { "missing folder", folder / "missing" / "file", " cannot be opened for writing." },
        { "folder is a file", folder / "plain" / "file", " cannot be opened for writing." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (failure_of_new_file (c.path, "new"), c.path.string() + c.ending) << c.name;

    EXPECT_EQ (contents (folder / "existing"), "keep me");
    EXPECT_FALSE (std::filesystem::exists (folder / "nowhere")) << "the link must not be followed";
}

TEST_F (NewFileAndRead, ANewFileThatCannotBeWrittenIsRemoved)
{
    const auto path = folder / "big";
    std::string message;
    {
        // The path starts out free, so the 1000 bytes meet the 10-byte limit only after the file
        // was made, and the cleanup must leave the folder empty.
        const file_tests::FileSizeLimit limit (10);
        message = failure_of_new_file (path, std::string (1000, 'x'));
    }
    EXPECT_EQ (message, path.string() + " could not be written.");
    EXPECT_TRUE (names().empty()) << "a half-written file must not stay";
}

TEST_F (NewFileAndRead, ReadingRefusesWhatIsNotAReadableFile)
{
    std::filesystem::create_directory (folder / "a folder");
    struct Case { const char* name; std::filesystem::path path; std::string ending; };
    const Case cases[] = {
        { "missing", folder / "missing.velmora", " was not found." },
        { "missing folder", folder / "no" / "file", " was not found." },
        { "a folder", folder / "a folder", " is a folder, not a file." },
        // Opened, it would wait for a writer that never comes.
        { "a named pipe", folder / "pipe", " is a named pipe, not a file." },
    };
    // The pipe has to exist before the loop, or its case would report a missing file.
    ASSERT_EQ (::mkfifo ((folder / "pipe").c_str(), 0600), 0);
    for (const auto& c : cases)
        EXPECT_EQ (failure_of_read (c.path), c.path.string() + c.ending) << c.name;
}

TEST_F (NewFileAndRead, ARegularFileReadIsBoundedAndSaysWhyItRefuses)
{
    using Outcome = velmora::RegularFileRead::Outcome;
    put (folder / "four", "1234");
    std::filesystem::create_directory (folder / "a folder");
    ASSERT_EQ (::mkfifo ((folder / "pipe").c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        std::filesystem::path path;
        std::size_t limit;
        Outcome outcome;
        std::string message; ///< after the path
    };
    // The limit itself is allowed: the 4 bytes of "1234" pass at 4 and are refused at 3, and a
    // refusal hands back no bytes, not the first 3.
    const Case cases[] = {
        { "at the limit", folder / "four", 4, Outcome::read, "" },
        { "past the limit", folder / "four", 3, Outcome::too_large, " is larger than 3 bytes." },
        { "missing", folder / "missing", 4, Outcome::missing, " was not found." },
        { "a folder", folder / "a folder", 4, Outcome::not_regular, " is a folder, not a file." },
        { "a named pipe", folder / "pipe", 4, Outcome::not_regular, " is a named pipe, not a file." },
    };
    for (const auto& c : cases)
    {
        const auto read = velmora::read_regular_file (c.path, c.limit);
        EXPECT_EQ (read.outcome, c.outcome) << c.name;
        EXPECT_EQ (read.message, c.message.empty() ? std::string() : c.path.string() + c.message) << c.name;
        EXPECT_EQ (std::string (read.bytes.begin(), read.bytes.end()), c.outcome == Outcome::read ? "1234" : "") << c.name;
    }
    // This comes after the loop, since the cases there still have to read the file.
    std::filesystem::permissions (folder / "four", std::filesystem::perms::none);
    const auto unreadable = velmora::read_regular_file (folder / "four", 4);
    if (unreadable.outcome != Outcome::read) // root reads it all the same
    {
        EXPECT_EQ (unreadable.outcome, Outcome::unreadable);
        EXPECT_EQ (unreadable.message, (folder / "four").string() + " cannot be read (permission denied).");
    }
}

/** A lock taken and held by a child process until it is released. The child first runs
    `become` (0 to go on, else its exit code), then says '+' once it holds the lock, or '-' and
    why it could not take it. */
class LockHeldByChild
{
public:
    LockHeldByChild (const std::filesystem::path& lock, const std::function<int()>& become)
    {
        // told carries the child's answer to the parent, release the parent's go-ahead to the
        // child; index 0 is the read end, 1 the write end. Both must exist before fork for the two
        // processes to share them.
        if (::pipe (told) != 0 || ::pipe (release) != 0)
            throw std::runtime_error ("no pipes for the child");
        child = ::fork();
        if (child < 0)
            throw std::runtime_error ("no child process");
        if (child == 0)
        {
            // A refusal ends the child before it has written a byte. wait_until_held then finds
            // the pipe at its end, and let_go returns the code that become gave.
            if (const int refused = become(); refused != 0)
                ::_exit (refused);
            std::string answer = "+";
            try
            {
                const velmora::FileLock held (lock, std::chrono::seconds (5));
                (void) ! ::write (told[1], answer.data(), 1);
                // The child stays here with the lock until let_go writes a byte. _exit runs no
                // destructors, so the lock goes with the process rather than through held.
                char byte = 0;
                (void) ! ::read (release[0], &byte, 1);
                ::_exit (0);
            }
            catch (const std::exception& e)
            {
                answer = std::string ("-") + e.what();
            }
            (void) ! ::write (told[1], answer.data(), answer.size());
            ::_exit (1);
        }
        ::close (told[1]);
        // With the parent's write end closed, the child's exit ends the pipe, so a read in
        // wait_until_held cannot wait forever on a dead child. The -1 keeps the destructor from
        // closing the same number again.
        told[1] = -1;
    }

    LockHeldByChild (const LockHeldByChild&) = delete;
    LockHeldByChild& operator= (const LockHeldByChild&) = delete;

    ~LockHeldByChild()
    {
        // let_go sets child to 0, so a child already waited for is skipped. Closing the pipes
        // alone would not wake the child, which has its own copy of release[1] and so would see no
        // end.
        if (child > 0)
            (void) let_go();
        for (int fd : { told[0], told[1], release[0], release[1] })
            if (fd >= 0)
                ::close (fd);
    }

    /** Empty once the child holds the lock, else what it said (its exit ended it otherwise). */
    std::string wait_until_held()
    {
        char first = 0;
        if (::read (told[0], &first, 1) != 1)
            return "the child ended before it took the lock";
        return first == '+' ? std::string() : file_tests::read_all (told[0]);
    }

    /** Lets the child release the lock and end; its exit code, or -1 when it did not exit. */
    int let_go()
    {
        // Any byte will do. The parent keeps release[0] open as well, so writing after the child
        // has ended raises no SIGPIPE and the exit code can still be fetched.
        char byte = 'x';
        (void) ! ::write (release[1], &byte, 1);
        int status = 0;
        const pid_t ended = ::waitpid (child, &status, 0);
        child = 0;
        return ended > 0 && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

private:
    int told[2] { -1, -1 };
    int release[2] { -1, -1 };
    pid_t child = 0;
};

TEST_F (NewFileAndRead, AFileLockHoldsBackAnotherProcessAndAnotherHolderOfThisOne)
{
    const auto lock = folder / "settings.lock";
    LockHeldByChild other (lock, [] { return 0; });
    ASSERT_EQ (other.wait_until_held(), "");
    try
    {
        const velmora::FileLock second (lock, std::chrono::milliseconds (100));
        ADD_FAILURE() << "the lock of another process was not honoured";
    }
    catch (const FileError& problem)
    {
        EXPECT_EQ (std::string (problem.what()), lock.string() + " is held by another program, which did not let go of it in time.");
    }
    // let_go returns after waitpid has seen the child end, so the lock is free for the next
    // holder.
    EXPECT_EQ (other.let_go(), 0);
    {
        const velmora::FileLock mine (lock, std::chrono::seconds (20));
        // A second holder in this process waits as well: the lock is the open file's.
        EXPECT_THROW (velmora::FileLock (lock, std::chrono::milliseconds (50)), FileError);
    }
    // Taking it again within 50 ms shows that mine released the lock at the end of its block.
    const velmora::FileLock again (lock, std::chrono::milliseconds (50));
}

TEST_F (NewFileAndRead, ALockFileThisUserCannotWriteLocksAllTheSame)
{
    // Another user's run left the lock file, readable to all and writable to it alone. Root
    // ignores permission bits, so the lock is taken as "nobody" in a child process; any other
    // user meets the bits of a file it may not write as they stand.
    const bool as_root = ::geteuid() == 0;
    const passwd* nobody = as_root ? ::getpwnam ("nobody") : nullptr;
    if (as_root && nobody == nullptr)
        GTEST_SKIP() << "running as root and there is no user \"nobody\" to switch to";
    const auto lock = folder / "settings.lock";
    put (lock, "");
    std::filesystem::permissions (lock, std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                            | std::filesystem::perms::others_read);
    // mkdtemp opens the folder to its owner alone, so a child running as "nobody" could not reach
    // the lock file in it.
    std::filesystem::permissions (folder, std::filesystem::perms::all);

    // It must differ from 0 and from 1, the child's exit code when taking the lock itself fails.
    constexpr int could_not_switch = 2;
    LockHeldByChild other (lock, [&] {
        if (as_root && (::setgroups (0, nullptr) != 0 || ::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0))
            return could_not_switch;
        return 0;
    });
    const std::string refusal = other.wait_until_held();
    if (! refusal.empty())
    {
        const int ended = other.let_go();
        if (ended == could_not_switch)
            GTEST_SKIP() << "this system does not let root switch to the user \"nobody\"";
        FAIL() << "the lock was refused: " << refusal;
    }
    // The child holds it: this process waits for it as for any other holder.
    EXPECT_THROW (velmora::FileLock (lock, std::chrono::milliseconds (100)), FileError);
    EXPECT_EQ (other.let_go(), 0);
}

TEST_F (NewFileAndRead, AWaitForALockEndsOnceItIsStopped)
{
    const auto lock = folder / "settings.lock";
    const velmora::FileLock held (lock, std::chrono::milliseconds (50));
    std::stop_source stopper;
    std::thread stopping ([&stopper] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        stopper.request_stop();
    });
    try
    {
        // A hang, not a speed: without the stop this waits the full minute.
        const velmora::FileLock waiting (lock, std::chrono::minutes (1), stopper.get_token());
        ADD_FAILURE() << "the lock was taken while another holder had it";
    }
    catch (const FileError& problem)
    {
        // A stopped wait has a different text from one that runs out of time, so this shows which
        // of the two ended it.
        EXPECT_EQ (std::string (problem.what()), lock.string() + " is held by another program, and Velmora stopped waiting for it to let go.");
    }
    // The thread is joined whether or not the lock was refused, since destroying a joinable thread
    // ends the program.
    stopping.join();
}

TEST (TempSuffix, IsEightLowerCaseHexDigitsThatVary)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string suffix = velmora::temp_suffix();
        ASSERT_EQ (suffix.size(), 8u) << suffix;
        for (const char c : suffix)
            ASSERT_TRUE ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << suffix;
        seen.insert (suffix);
    }
    // Eight hex digits give 16^8 = 4294967296 values, so repeats among 200 random draws are very
    // rare. The bound tolerates up to 9 of them, while a fixed suffix would leave a set of 1.
    EXPECT_GT (seen.size(), 190u);
}

} // namespace
