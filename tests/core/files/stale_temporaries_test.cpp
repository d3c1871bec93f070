#include "core/files/files.h"

#include "file_test_support.h"

#include <csignal>
#include <ctime>
#include <functional>
#include <thread>

#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

using file_tests::contents;
using file_tests::put;

/** An open descriptor, closed at the end of the test. */
struct OpenFd
{
    int fd;
    ~OpenFd()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

class StaleTemporaries : public file_tests::ScratchFolder
{
protected:
    std::filesystem::path target() const { return folder / "doc.velmora"; }

    /** Moves the file's times `seconds` into the past, without following a link. */
    static void age (const std::filesystem::path& path, int seconds)
    {
        timespec times[2] {};
        ::clock_gettime (CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= seconds;
        times[1] = times[0];
        ASSERT_EQ (::utimensat (AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    /** Starts a writer that streams into the target's temporary file and is killed (-9) in the
        middle of it; the temporary file it leaves is returned. */
    std::filesystem::path killed_writer() const
    {
        int ready[2];
        EXPECT_EQ (::pipe (ready), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close (ready[0]);
            // On a thread of its own, whose temporary names are not the ones this process
            // draws next (a forked child starts with a copy of its parent's generator).
            std::thread writer ([&] {
                velmora::OutputFile file (target());
                const std::string half (512 * 1024, 'h');
                file.write (half.data(), half.size());
                (void) ! ::write (ready[1], "w", 1);
                for (;;)
                    ::pause();
            });
            writer.join();
        }
        ::close (ready[1]);
        char byte = 0;
        EXPECT_EQ (::read (ready[0], &byte, 1), 1);
        ::close (ready[0]);
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        for (const auto& name : names())
            if (name != "doc.velmora" && name.starts_with ("doc.velmora."))
                return folder / name;
        return {};
    }
};

TEST_F (StaleTemporaries, TheNextSaveRemovesWhatAKilledWriterLeft)
{
    put (target(), "old");
    const auto left = killed_writer();
    ASSERT_FALSE (left.empty()) << "the killed writer left no temporary file";
    EXPECT_EQ (std::filesystem::file_size (left), 512u * 1024u);

    // Within a minute of its last write it could still be a slow writer's, so it stays.
    velmora::write_file_atomically (target(), std::string ("first"), false);
    EXPECT_TRUE (std::filesystem::exists (left));

    age (left, 61);
    for (const bool durable : { false, true })
    {
        velmora::write_file_atomically (target(), std::string ("second"), durable);
        EXPECT_EQ (contents (target()), "second");
        EXPECT_EQ (names(), std::vector<std::string> { "doc.velmora" }) << "durable " << durable;
        put (left, "left again");
        age (left, 3600);
    }
}

TEST_F (StaleTemporaries, OnlyOurOwnUnheldOldTemporariesOfThatFileGo)
{
    put (target(), "old");
    struct Case { const char* name; bool stays; };
    const Case cases[] = {
        { "doc.velmora.0123abcd.tmp", false },
        { "doc.velmora.ffffffff.tmp", false },
        { "doc.velmora.0123ABCD.tmp", true },   // not a name we make
        { "doc.velmora.0123abc.tmp", true },    // seven digits
        { "doc.velmora.0123abcde.tmp", true },  // nine
        { "doc.velmora.0123abcg.tmp", true },   // not hexadecimal
        { "doc.velmora.0123abcd.tmp.bak", true },
        { "doc.velmora.0123abcd.TMP", true },
        { "other.velmora.0123abcd.tmp", true }, // another file's
        { "xdoc.velmora.0123abcd.tmp", true },
    };
    for (const auto& c : cases)
    {
        put (folder / c.name, "left");
        age (folder / c.name, 120);
    }

    put (folder / "doc.velmora.1111aaaa.tmp", "a writer of a minute ago");
    age (folder / "doc.velmora.1111aaaa.tmp", 50);

    // A writer still holding its file, however long it has been quiet.
    put (folder / "doc.velmora.2222bbbb.tmp", "held");
    age (folder / "doc.velmora.2222bbbb.tmp", 120);
    const OpenFd held { ::open ((folder / "doc.velmora.2222bbbb.tmp").c_str(), O_RDONLY) };
    ASSERT_EQ (::flock (held.fd, LOCK_SH), 0);

    // A link and a folder of our name are not files we wrote.
    std::filesystem::create_symlink (target(), folder / "doc.velmora.3333cccc.tmp");
    age (folder / "doc.velmora.3333cccc.tmp", 120);
    std::filesystem::create_directory (folder / "doc.velmora.4444dddd.tmp");
    age (folder / "doc.velmora.4444dddd.tmp", 120);

    // Another user's file is not ours to remove (only root can make one here).
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam ("nobody") : nullptr;
    if (nobody != nullptr)
    {
        put (folder / "doc.velmora.5555eeee.tmp", "someone else's");
        ASSERT_EQ (::chown ((folder / "doc.velmora.5555eeee.tmp").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        age (folder / "doc.velmora.5555eeee.tmp", 120);
    }

    velmora::write_file_atomically (target(), std::string ("new"), false);

    EXPECT_EQ (contents (target()), "new");
    for (const auto& c : cases)
        EXPECT_EQ (std::filesystem::exists (std::filesystem::symlink_status (folder / c.name)), c.stays) << c.name;
    for (const char* name : { "doc.velmora.1111aaaa.tmp", "doc.velmora.2222bbbb.tmp", "doc.velmora.3333cccc.tmp",
                              "doc.velmora.4444dddd.tmp" })
        EXPECT_TRUE (std::filesystem::exists (std::filesystem::symlink_status (folder / name))) << name;
    if (nobody != nullptr)
    {
        EXPECT_TRUE (std::filesystem::exists (folder / "doc.velmora.5555eeee.tmp"));
    }
}

TEST_F (StaleTemporaries, ACommittedOutputFileClearsThemToo)
{
    const auto path = folder / "click.wav";
    put (folder / "click.wav.0a0b0c0d.tmp", "left");
    age (folder / "click.wav.0a0b0c0d.tmp", 120);
    put (folder / "doc.velmora.0a0b0c0d.tmp", "another file's");
    age (folder / "doc.velmora.0a0b0c0d.tmp", 120);

    velmora::OutputFile file (path);
    file.write ("RIFF", 4);
    file.commit();
    EXPECT_EQ (names(), (std::vector<std::string> { "click.wav", "doc.velmora.0a0b0c0d.tmp" }));
}

TEST_F (StaleTemporaries, OnesThatFillTheDiskMakeWayForTheSave)
{
    // Two killed writers' leftovers take the whole of a small disk: a save that only swept
    // after writing could never succeed again, since it fails before its sweep.
    const auto disk = folder / "disk";
    const auto target = disk / "doc.velmora";
    const std::string saved (20000, 's');
    struct Case { const char* name; int age_seconds; std::function<void()> save; std::string expected; };
    const std::string full = target.string() + " cannot be written: the disk is full.|old|";
    const std::string leftovers = "doc.velmora doc.velmora.0123abcd.tmp doc.velmora.89abcdef.tmp ";
    const Case cases[] = {
        { "written whole", 300, [&] { velmora::write_file_atomically (target, saved, false); }, "|new|doc.velmora " },
        { "written whole, durable", 300, [&] { velmora::write_file_atomically (target, saved, true); },
          "|new|doc.velmora " },
        { "streamed", 300,
          [&] {
              velmora::OutputFile file (target);
              file.write (saved.data(), saved.size());
              file.commit();
          },
          "|new|doc.velmora " },
        // Within a minute they could still be slow writers' files: they stay, and the disk is full.
        { "written a moment ago", 30, [&] { velmora::write_file_atomically (target, saved, false); }, full + leftovers },
    };
    for (const auto& c : cases)
    {
        const auto seen = file_tests::on_small_disk (disk, "size=128k", [&]() -> std::string {
            put (target, "old");
            for (const char* name : { "doc.velmora.0123abcd.tmp", "doc.velmora.89abcdef.tmp" })
            {
                put (disk / name, std::string (96 * 1024, 'l'));
                timespec times[2] {};
                ::clock_gettime (CLOCK_REALTIME, &times[0]);
                times[0].tv_sec -= c.age_seconds;
                times[1] = times[0];
                if (::utimensat (AT_FDCWD, (disk / name).c_str(), times, 0) != 0)
                    return "the leftovers could not be aged";
            }
            if (const int probe = ::open ((disk / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644); probe >= 0)
            {
                const std::string page (4096, 'p');
                const bool fits = ::write (probe, page.data(), page.size()) == static_cast<ssize_t> (page.size());
                ::close (probe);
                ::unlink ((disk / "probe").c_str());
                if (fits)
                    return "the leftovers did not fill the disk";
            }
            std::string message;
            try
            {
                c.save();
            }
            catch (const velmora::FileError& e)
            {
                message = e.what();
            }
            const std::string now = contents (target);
            return message + "|" + (now == saved ? "new" : now) + "|" + file_tests::listing (disk);
        });
        if (! seen.has_value())
            GTEST_SKIP() << "this system lets no test mount a small disk of its own";
        EXPECT_EQ (*seen, c.expected) << c.name;
    }
}

TEST_F (StaleTemporaries, AFileInTheWorkingFolderIsSavedAndSweptThere)
{
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path (folder);
    put ("bare.velmora.00000000.tmp", "left");
    age ("bare.velmora.00000000.tmp", 120);
    velmora::write_file_atomically ("bare.velmora", std::string ("saved"), false);
    std::filesystem::current_path (here);
    EXPECT_EQ (names(), std::vector<std::string> { "bare.velmora" });
}

} // namespace
