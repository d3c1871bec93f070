/*
 * Tests the lock file through its whole life: taken, refused to others, released, left behind by a
 * killed process and fought over by several. try_lock_file has three outcomes that the tests keep
 * apart: a held lock, an empty optional when somebody else has it, and an exception when waiting
 * could not help. HolderProcess supplies a second process that is steered through two pipes, so
 * the tests wait for its answers instead of guessing at timing. Destroying a held lock both frees
 * it and removes its file, except when the holder is killed and the file stays.
 */
#include "worker/cache/lock_file.h"

#include "cache_test_support.h"
#include "core/platform/error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using cache_test::TempFolder;
using vm_worker::try_lock_file;

/** Another process that takes a lock and keeps it until told to release it or killed. */
class HolderProcess
{
public:
    // Forks a child that tries the lock once, reports the outcome as one byte and then waits for a
    // command. The constructor returns without waiting, so a test must read first_answer() before
    // it relies on the lock being held.
    explicit HolderProcess (const std::filesystem::path& lock_path)
    {
        int to_child[2];
        int from_child[2];
        if (::pipe (to_child) != 0 || ::pipe (from_child) != 0)
            throw std::runtime_error ("pipe failed");
        // Output still in the buffer would be copied into the child by fork and could be printed
        // twice.
        std::fflush (stdout);
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::close (to_child[1]);
            ::close (from_child[0]);
            // Stays 'E' when try_lock_file throws.
            char answer = 'E';
            std::optional<vm_worker::HeldLock> lock;
            try
            {
                lock = try_lock_file (lock_path);
                answer = lock ? 'H' : 'N';
            }
            catch (const std::exception&)
            {
            }
            (void) ! ::write (from_child[1], &answer, 1);
            // Blocks here with the lock still held. Anything but 'R', including the end of the
            // pipe, leads straight to _exit, which runs no destructors.
            char command = 0;
            if (::read (to_child[0], &command, 1) == 1 && command == 'R')
            {
                // The lock goes before the 'D' is sent, so the parent can check the path as soon
                // as it has the answer. The read after it keeps the child alive, so that it is the
                // release and not the end of the process that freed the lock.
                lock.reset();
                (void) ! ::write (from_child[1], "D", 1);
                (void) ! ::read (to_child[0], &command, 1);
            }
            ::_exit (0);
        }
        ::close (to_child[0]);
        ::close (from_child[1]);
        command_ = to_child[1];
        answers_ = from_child[0];
    }

    ~HolderProcess()
    {
        ::close (command_);
        ::close (answers_);
        // The check matters beyond tidiness: kill with -1 signals every process the caller may
        // signal, and pid_ is -1 after kill() or a failed fork.
        if (pid_ > 0)
        {
            ::kill (pid_, SIGKILL);
            ::waitpid (pid_, nullptr, 0);
        }
    }

    // A copy would close the same pipe ends and kill the same child a second time.
    HolderProcess (const HolderProcess&) = delete;
    HolderProcess& operator= (const HolderProcess&) = delete;

    /** 'H' when the child holds the lock, 'N' when it found it held, 'E' on an error. */
    char first_answer() { return next_answer(); }

    /** Asks the child to release the lock and waits until it has. */
    bool release()
    {
        (void) ! ::write (command_, "R", 1);
        return next_answer() == 'D';
    }

    /** Kills the child and waits for its end. */
    void kill()
    {
        ::kill (pid_, SIGKILL);
        ::waitpid (pid_, nullptr, 0);
        // The child is reaped and its id may be given to another process, so the destructor must
        // not signal it again.
        pid_ = -1;
    }

private:
    char next_answer()
    {
        char answer = 0;
        // Waits for one byte. If the child ended without answering, the pipe is at its end and the
        // result is '?', which matches none of the expected answers.
        return ::read (answers_, &answer, 1) == 1 ? answer : '?';
    }

    pid_t pid_ = -1;
    int command_ = -1;
    int answers_ = -1;
};

std::string error_text (int error)
{
    return velmora::windows_error_text (std::error_code (error, std::system_category()));
}

std::string lock_message (const std::filesystem::path& path, const std::string& reason)
{
    // The reason has to bring its own full stop, which is why callers add one to a system error
    // text.
    return "The lock file " + path.string() + " could not be made: " + reason;
}

// Gives the outcome as text so that it can also travel through the pipe of text_from_child. A lock
// that is taken after all is released again at once.
std::string thrown_text (const std::filesystem::path& path)
{
    try
    {
        (void) try_lock_file (path);
        return "no exception";
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
}

TEST (LockFile, HeldWhileTheHolderLivesAndGoneOnRelease)
{
    const TempFolder folder;
    const auto path = folder.path() / "a.lock";
    {
        auto lock = try_lock_file (path);
        ASSERT_TRUE (lock.has_value());
        EXPECT_TRUE (std::filesystem::is_regular_file (path));
        EXPECT_EQ (std::filesystem::file_size (path), 0u);
        EXPECT_EQ (lock->path(), path);

        // A second open of the same file is refused even within one process.
        EXPECT_FALSE (try_lock_file (path).has_value());

        // After the move, resetting the old object destroys an empty shell; the lock must now
        // depend on moved alone, which lets go at the end of this block.
        vm_worker::HeldLock moved = std::move (*lock);
        lock.reset();
        EXPECT_FALSE (try_lock_file (path).has_value()) << "moving must not release the lock";
    }
    EXPECT_FALSE (std::filesystem::exists (path));
    EXPECT_TRUE (try_lock_file (path).has_value());
}

TEST (LockFile, TwoProcessesOnOneLock)
{
    const TempFolder folder;
    const auto path = folder.path() / "song-cfe3-cft5-0123abcd.lock";

    HolderProcess holder (path);
    ASSERT_EQ (holder.first_answer(), 'H');
    // Asked twice, because a refused attempt that removed the file or disturbed the lock would let
    // the second one through.
    EXPECT_FALSE (try_lock_file (path).has_value());
    EXPECT_FALSE (try_lock_file (path).has_value());

    ASSERT_TRUE (holder.release());
    EXPECT_FALSE (std::filesystem::exists (path));
    EXPECT_TRUE (try_lock_file (path).has_value());
}

TEST (LockFile, TheSecondProcessFindsItHeld)
{
    const TempFolder folder;
    const auto path = folder.path() / "b.lock";
    // Declared before the other process, so it is destroyed after it and stays held for as long as
    // the child runs.
    const auto mine = try_lock_file (path);
    ASSERT_TRUE (mine.has_value());
    HolderProcess other (path);
    EXPECT_EQ (other.first_answer(), 'N');
}

TEST (LockFile, AKilledHolderNeverBlocks)
{
    const TempFolder folder;
    const auto path = folder.path() / "c.lock";

    HolderProcess holder (path);
    ASSERT_EQ (holder.first_answer(), 'H');
    EXPECT_FALSE (try_lock_file (path).has_value());

    holder.kill();
    // The killed holder could not remove its file; the kernel dropped its lock all the same.
    EXPECT_TRUE (std::filesystem::exists (path));
    {
        // Taking over the leftover file makes this lock its owner, so the file is removed when the
        // block ends.
        const auto lock = try_lock_file (path);
        EXPECT_TRUE (lock.has_value());
    }
    EXPECT_FALSE (std::filesystem::exists (path));
}

TEST (LockFile, ALockOnAFileThatLostItsNameDoesNotBlock)
{
    const TempFolder folder;
    const auto path = folder.path() / "d.lock";

    // A taker that opened the file just before its holder released and removed it.
    auto first = try_lock_file (path);
    ASSERT_TRUE (first.has_value());
    // This descriptor refers to the file itself, not to its name. After the reset the name is
    // gone, yet the file lives on and can still be locked through it.
    const int late = ::open (path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (late, 0);
    first.reset();
    ASSERT_EQ (::flock (late, LOCK_EX | LOCK_NB), 0);

    // The path has no file any more, so a new one is made, and the lock on the old, nameless file
    // does not conflict with it.
    const auto next = try_lock_file (path);
    EXPECT_TRUE (next.has_value());
    ::close (late);
}

TEST (LockFile, OnlyOneHolderAtATimeUnderContention)
{
    const TempFolder folder;
    const auto path = folder.path() / "e.lock";
    const auto counter = folder.path() / "counter";
    cache_test::write_text (counter, "0");

    constexpr int process_count = 4;
    constexpr int rounds = 60;
    std::vector<pid_t> children;
    std::fflush (stdout);
    for (int p = 0; p < process_count; ++p)
    {
        // The child must leave through _exit: returning from the test would run the destructor of
        // its copy of folder and delete the files under the other processes.
        const pid_t child = ::fork();
        if (child == 0)
        {
            for (int round = 0; round < rounds; ++round)
            {
                // Lives for one round, so it is released only after the new count has been written
                // and closed.
                std::optional<vm_worker::HeldLock> lock;
                try
                {
                    while (! (lock = try_lock_file (path)))
                        ::usleep (100);
                }
                catch (const std::exception&)
                {
                    ::_exit (2);
                }
                // Reading, pausing and writing back is deliberately not atomic. If two processes
                // held the lock together, both could read 7 and both write 8, and the total would
                // fall short of 4 * 60 = 240.
                const int value = std::stoi (cache_test::read_text (counter));
                ::usleep (200);
                cache_test::write_text (counter, std::to_string (value + 1));
            }
            ::_exit (0);
        }
        children.push_back (child);
    }
    for (const pid_t child : children)
    {
        int status = 0;
        ::waitpid (child, &status, 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }
    EXPECT_EQ (cache_test::read_text (counter), std::to_string (process_count * rounds));
    EXPECT_FALSE (std::filesystem::exists (path));
}

// An empty result tells a caller to try again, as the loop in the contention test does. For these
// paths that would go on for ever, so they have to throw.
TEST (LockFile, RefusalsThatCanNeverPassAreErrors)
{
    const TempFolder folder;

    const auto folder_in_place = folder.path() / "f.lock";
    std::filesystem::create_directory (folder_in_place);
    EXPECT_EQ (thrown_text (folder_in_place), lock_message (folder_in_place, "a folder of that name is in its place."));

    const auto no_folder = folder.path() / "missing" / "g.lock";
    EXPECT_EQ (thrown_text (no_folder), lock_message (no_folder, error_text (ENOENT) + "."));

    const auto file_as_folder = folder.path() / "plain" / "h.lock";
    cache_test::write_text (folder.path() / "plain", "x");
    EXPECT_EQ (thrown_text (file_as_folder), lock_message (file_as_folder, error_text (ENOTDIR) + "."));
}

TEST (LockFile, PermissionRefusalsAreErrorsRatherThanWaits)
{
    const TempFolder folder;
    namespace fs = std::filesystem;

    const auto closed = folder.path() / "closed";                 // no one may add files
    fs::create_directory (closed);
    fs::permissions (closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                 | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const auto unreadable = folder.path() / "unreadable";         // may not even be looked into
    fs::create_directory (unreadable);
    fs::permissions (unreadable, fs::perms::none);

    const auto open_folder = folder.path() / "open";              // a lock file no one may write
    fs::create_directory (open_folder);
    fs::permissions (open_folder, fs::perms::all);
    cache_test::write_text (open_folder / "theirs.lock", "");
    fs::permissions (open_folder / "theirs.lock", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The first two rows blame the folder, while the third, whose folder is writable, must give
    // the system's text for the lock file itself.
    struct Row { const char* name; fs::path path; std::string message; };
    const std::vector<Row> rows {
        { "a folder that cannot be written", closed / "x.lock", lock_message (closed / "x.lock", "its folder cannot be written.") },
        { "a folder that cannot be looked into", unreadable / "x.lock", lock_message (unreadable / "x.lock", "its folder cannot be written.") },
        { "a file that cannot be opened for writing", open_folder / "theirs.lock", lock_message (open_folder / "theirs.lock", error_text (EACCES) + ".") },
    };
    for (const auto& row : rows)
    {
        const auto seen = cache_test::text_from_child (true, [&row] { return thrown_text (row.path); });
        if (! seen)
            GTEST_SKIP() << "no unprivileged user to test with";
        EXPECT_EQ (*seen, row.message) << row.name;
    }
}

} // namespace
