// The settings file as a place other programs share: what stands at its path may be no file at
// all, another program may save it meanwhile, and it may be there but unreadable.

#include "tests/app/processor/settings_fixture.h"

#include "app/processor/RunCacheFolder.h"
#include "app/processor/SettingsFile.h"
#include "app/processor/SettingsText.h"
#include "core/files/files.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using velmora::test::make_plugin;
using velmora::test::make_standalone;

using SettingsPlaces = velmora::test::SettingsFile;

std::string contents (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

/** Makes the processor's jobs run on the thread that starts them, so a save is written when
    settingsChanged returns; its end is posted to the message loop still (see drain). */
void saveOnThisThread (vm_app::Processor& processor)
{
    processor.setThreadStarter ([] (std::function<void()> procedure) {
        procedure();
        return std::thread ([] {});
    });
}

/** Runs the message loop until every message posted before the call has been delivered. */
void drain()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    while (! reached)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** Runs the start on this thread; if it has not returned after a long while, opens the named pipe
    at path for writing as well, which lets a reader waiting for a writer go on. */
class PipeWatch
{
public:
    explicit PipeWatch (std::filesystem::path pipe) : path (std::move (pipe)), watcher ([this] { watch(); }) {}
    ~PipeWatch()
    {
        {
            const std::scoped_lock lock (mutex);
            done = true;
        }
        woken.notify_all();
        watcher.join();
        if (fd >= 0)
            ::close (fd);
    }
    /** Whether the pipe had to be opened for the program to go on. */
    [[nodiscard]] bool hadToRelease() const { return released.load(); }

private:
    void watch()
    {
        std::unique_lock lock (mutex);
        // A hang, not a speed: the start reads a few kilobytes.
        if (woken.wait_for (lock, std::chrono::seconds (20), [this] { return done; }))
            return;
        released = true;
        fd = ::open (path.c_str(), O_RDWR | O_NONBLOCK);
    }

    std::filesystem::path path;
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::atomic<bool> released { false };
    int fd = -1;
    std::thread watcher;
};

TEST_F (SettingsPlaces, WhatIsNoFileIsNeverWaitedOnNorWrittenAndTheSettingsLastTheRun)
{
    struct Case
    {
        const char* name;
        std::function<bool (const std::filesystem::path&)> make; ///< false when it cannot be made here
        std::filesystem::file_type type;
    };
    const Case cases[] = {
        { "a named pipe", [] (const std::filesystem::path& p) { return ::mkfifo (p.c_str(), 0600) == 0; },
          std::filesystem::file_type::fifo },
        { "a folder", [] (const std::filesystem::path& p) { return std::filesystem::create_directory (p); },
          std::filesystem::file_type::directory },
        // The null device, made here (only root may); the system's own is not put at risk.
        { "a device", [] (const std::filesystem::path& p) { return ::mknod (p.c_str(), S_IFCHR | 0666, ::makedev (1, 3)) == 0; },
          std::filesystem::file_type::character },
    };
    for (const auto& c : cases)
        for (const bool plugin : { true, false })
        {
            std::filesystem::remove_all (path);
            if (! c.make (path))
            {
                ASSERT_NE (std::string (c.name), "a named pipe");
                continue; // a device without root
            }
            {
                std::unique_ptr<vm_app::Processor> processor;
                {
                    const PipeWatch watch (path);
                    processor = plugin ? make_plugin() : make_standalone();
                    EXPECT_FALSE (watch.hadToRelease()) << c.name << ": the start waited on it, plug-in " << plugin;
                }
                ASSERT_NE (processor, nullptr);
                ASSERT_NE (processor->settingsFile(), nullptr);
                EXPECT_TRUE (processor->settingsProblem().contains ("kept only until Velmora closes, because"))
                    << c.name << ": " << processor->settingsProblem();
                EXPECT_TRUE (processor->settingsProblem().contains (juce::String (path.string()) + " is " + c.name + ", not a file."))
                    << processor->settingsProblem();
                processor->editorModel().nudgeSeconds = 0.25;
                {
                    const PipeWatch watch (path);
                    processor->settingsChanged();
                    EXPECT_FALSE (watch.hadToRelease()) << c.name << ": the save waited on it, plug-in " << plugin;
                }
                EXPECT_DOUBLE_EQ (processor->settingsFile()->values().getDoubleValue ("nudgeSeconds"), 0.25)
                    << "kept for the run";
            } // the destructor joins any save job
            EXPECT_EQ (std::filesystem::symlink_status (path).type(), c.type) << c.name << ": written through, plug-in " << plugin;
            EXPECT_FALSE (std::filesystem::exists (folder.path() / "Velmora.settings.lock")) << c.name;
        }
}

TEST_F (SettingsPlaces, AFileLongerThanTheBoundIsDamagedAndNotReadAtAll)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"nudgeSeconds\" val=\"0.5\"/>\r\n  <VALUE name=\"zz\" val=\"";
    const std::string tail = "\"/>\r\n</PROPERTIES>\r\n";
    const struct
    {
        const char* name;
        std::size_t bytes;
        double nudge;
    } cases[] = {
        { "at the bound", vm_app::settingsLargestText, 0.5 },
        { "a byte past it", vm_app::settingsLargestText + 1, 0.01 },
        { "8 MiB", std::size_t { 8 } << 20, 0.01 },
    };
    for (const auto& c : cases)
    {
        const auto text = head + std::string (c.bytes - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ (text.size(), c.bytes);
        std::ofstream (path, std::ios::binary | std::ios::trunc) << text;
        const bool tooLarge = c.bytes > vm_app::settingsLargestText;
        for (const bool plugin : { false, true })
        {
            const auto p = plugin ? make_plugin() : make_standalone();
            ASSERT_NE (p, nullptr);
            EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, c.nudge) << c.name << ", plug-in " << plugin;
            EXPECT_EQ (p->settingsProblem().contains ("is larger than 1 MiB"), tooLarge) << c.name << ": " << p->settingsProblem();
        }
        EXPECT_EQ (std::filesystem::file_size (path), c.bytes) << c.name << ": left as it was";
    }
}

TEST_F (SettingsPlaces, ADamagedOrOverlargeFileIsKeptAsideAndTheUserIsTold)
{
    const std::string damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"songVolume\" val=\"0.3\"/>"
                                "\r\n  <VALUE name=\"markerNamePattern\" val=\"Keep{n}\"/>\r\n</PROPERTIES";
    const std::string overlarge = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"songVolume\" val=\"0.3\"/>"
                                  + std::string (vm_app::settingsLargestText, ' ') + "</PROPERTIES>\r\n";
    const struct
    {
        const char* name;
        const std::string& text;
        const char* why;
        const char* label;
    } cases[] = {
        { "damaged", damaged, " is damaged; ", "damaged" },
        { "too large", overlarge, " is larger than 1 MiB, which no settings file of Velmora's is; ", "too-large" },
    };
    for (const auto& c : cases)
        for (const bool plugin : { false, true })
        {
            std::filesystem::remove_all (folder.path());
            std::filesystem::create_directory (folder.path());
            // A second time, the first one kept is kept too.
            for (const char* second : { "", "-2" })
            {
                std::ofstream (path, std::ios::binary | std::ios::trunc) << c.text;
                const auto p = plugin ? make_plugin() : make_standalone();
                saveOnThisThread (*p);
                const auto name = std::string (c.name) + ", plug-in " + (plugin ? "yes" : "no") + (*second ? ", again" : "");
                EXPECT_EQ (p->settingsProblem(), "Velmora started with its default settings, because the settings file "
                                                     + juce::String (path.string()) + c.why
                                                     + "it is kept beside the new one, under a name that says so, when a setting is next saved.")
                    << name;
                EXPECT_EQ (contents (path), c.text) << name << ": replaced before a setting was saved";
                p->editorModel().nudgeSeconds = 0.25;
                p->settingsChanged();
                drain();
                auto aside = path;
                aside += std::string (".") + c.label + second;
                EXPECT_EQ (contents (aside), c.text) << name << ": the user's file was not kept";
                EXPECT_EQ (p->settingsProblem(), "The settings file Velmora could not read is kept as " + juce::String (aside.string())
                                                     + "; the new one holds the default settings and the changes made since.")
                    << name;
                EXPECT_DOUBLE_EQ (make_plugin()->editorModel().nudgeSeconds, 0.25) << name;
            }
        }
}

TEST_F (SettingsPlaces, ALinkIsReadAndWrittenThrough)
{
    const auto real = folder.path() / "kept" / "mine.settings";
    std::filesystem::create_directory (real.parent_path());
    for (const bool plugin : { false, true })
    {
        std::filesystem::remove (path);
        std::ofstream (real, std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"songVolume\" val=\"0.3\"/>\r\n</PROPERTIES>\r\n";
        std::filesystem::create_symlink ("kept/mine.settings", path);
        {
            const auto p = plugin ? make_plugin() : make_standalone();
            saveOnThisThread (*p);
            EXPECT_FLOAT_EQ (p->playback().songVolume(), 0.3f) << "plug-in " << plugin;
            p->editorModel().nudgeSeconds = 0.25;
            p->settingsChanged();
            drain();
            EXPECT_TRUE (p->settingsProblem().isEmpty()) << p->settingsProblem();
        }
        EXPECT_TRUE (std::filesystem::is_symlink (path)) << "plug-in " << plugin << ": the link was replaced";
        const auto saved = contents (real);
        EXPECT_NE (saved.find ("<VALUE name=\"nudgeSeconds\" val=\"0.25\"/>"), std::string::npos) << saved;
        EXPECT_NE (saved.find ("<VALUE name=\"songVolume\" val=\"0.3\"/>"), std::string::npos) << saved;
    }
}

//==================================================================================================
// Two programs saving the settings in turn and at once: each a real process of its own.

/** A settings_peer process, talked to through its standard input and output. */
class Peer
{
public:
    /** kind is "standalone" or "plugin"; with threads its saves run on threads of their own;
        with a user id, as that user (and group) without the rights of this one; with errors, its
        standard error goes to that file. */
    explicit Peer (const char* kind, bool threads = false, std::optional<uid_t> user = std::nullopt,
                   const std::filesystem::path& errors = {})
    {
        std::vector<std::string> words { VELMORA_SETTINGS_PEER, kind };
        if (threads)
            words.emplace_back ("threads");
        start (words, user, errors);
    }
    /** Any other program, by its words (the first its full path). */
    explicit Peer (const std::vector<std::string>& words) { start (words, std::nullopt, {}); }
    ~Peer()
    {
        (void) close();
        std::fclose (output);
    }
    Peer (const Peer&) = delete;
    Peer& operator= (const Peer&) = delete;

    void send (const std::string& line)
    {
        std::fputs ((line + "\n").c_str(), input);
        std::fflush (input);
    }
    [[nodiscard]] pid_t id() const noexcept { return pid; }
    /** Whether the peer's output has a line to read, waiting a moment for one. */
    [[nodiscard]] bool hasLine() const
    {
        pollfd waiting { ::fileno (output), POLLIN, 0 };
        return ::poll (&waiting, 1, 20) > 0;
    }

    /** The next line the peer printed, without its line end; empty when it ended. */
    std::string line()
    {
        char buffer[256];
        if (std::fgets (buffer, sizeof buffer, output) == nullptr)
            return {};
        std::string text (buffer);
        if (! text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    /** Ends the peer's input and waits for it to end: how long that took, and its exit status
        (-1 when it did not exit by itself). */
    std::pair<std::chrono::milliseconds, int> close()
    {
        if (pid < 0)
            return { std::chrono::milliseconds (0), -1 };
        const auto start = std::chrono::steady_clock::now();
        std::fclose (input);
        input = nullptr;
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
        return { std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start),
                 WIFEXITED (status) ? WEXITSTATUS (status) : -1 };
    }

private:
    void start (std::vector<std::string> words, std::optional<uid_t> user, const std::filesystem::path& errors)
    {
        int in[2] = { -1, -1 };
        int out[2] = { -1, -1 };
        if (::pipe2 (in, O_CLOEXEC) != 0 || ::pipe2 (out, O_CLOEXEC) != 0)
            throw std::runtime_error ("no pipe for the peer");
        std::vector<char*> arguments;
        for (auto& word : words)
            arguments.push_back (word.data());
        arguments.push_back (nullptr);
        const std::string errorPath = errors.string();
        std::fflush (stdout);
        std::fflush (stderr);
        pid = ::fork();
        if (pid < 0)
            throw std::runtime_error ("the peer did not start");
        if (pid == 0)
        {
            // Only calls that are safe between fork and exec in a process with threads.
            if (::dup2 (in[0], 0) < 0 || ::dup2 (out[1], 1) < 0)
                ::_exit (126);
            if (! errorPath.empty())
            {
                const int error = ::open (errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (error < 0 || ::dup2 (error, 2) < 0)
                    ::_exit (126);
            }
            if (user.has_value() && (::setgroups (0, nullptr) != 0 || ::setgid (*user) != 0 || ::setuid (*user) != 0))
                ::_exit (125);
            ::execve (arguments[0], arguments.data(), environ);
            ::_exit (127);
        }
        ::close (in[0]);
        ::close (out[1]);
        input = ::fdopen (in[1], "w");
        output = ::fdopen (out[0], "r");
    }

    pid_t pid = -1;
    std::FILE* input = nullptr;
    std::FILE* output = nullptr;
};

using SettingsSharing = velmora::test::SettingsFile;

/** Whether a thread of the process waits in the kernel for the other end of a named pipe. */
bool waitsOnAPipe (pid_t process)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/" + std::to_string (process) + "/task", error))
    {
        std::string waiting;
        std::ifstream (task.path() / "wchan") >> waiting;
        if (waiting == "wait_for_partner" || waiting == "fifo_open")
            return true;
    }
    return false;
}

TEST_F (SettingsSharing, ANamedPipeInTheTemporarySpaceHoldsNoStart)
{
    // What any program of the user may leave in the temporary space, where a run without a home
    // folder keeps its cache; every start sweeps it.
    const velmora::test::TempFolder temporary;
    const auto lookalike = temporary.path() / (std::string (vm_app::runCacheFolderPrefix) + "pipe01");
    std::filesystem::create_directory (lookalike);
    ASSERT_EQ (::mkfifo ((lookalike / "run.lock").c_str(), 0600), 0);
    const velmora::test::ScopedEnv place ("TMPDIR", temporary.path().c_str());
    for (const char* kind : { "plugin", "standalone" })
    {
        Peer peer (kind, true);
        // Not a time limit: the peer either starts or is seen waiting on the pipe, for good.
        bool waits = false;
        while (! waits && ! peer.hasLine())
            waits = waitsOnAPipe (peer.id());
        if (waits)
        {
            ::kill (peer.id(), SIGKILL);
            FAIL() << kind << ": the start waits on the named pipe";
        }
        EXPECT_EQ (peer.line(), "ready") << kind;
        EXPECT_EQ (peer.close().second, 0) << kind;
        EXPECT_EQ (std::filesystem::status (lookalike / "run.lock").type(), std::filesystem::file_type::fifo) << kind;
    }
}

TEST_F (SettingsSharing, TwoProgramsSavingInTurnKeepEachOthersChanges)
{
    const struct
    {
        const char* first;
        const char* second;
    } cases[] = { { "standalone", "standalone" }, { "plugin", "standalone" }, { "standalone", "plugin" }, { "plugin", "plugin" } };
    for (const auto& c : cases)
    {
        store ({ { "nudgeSeconds", "0.01" }, { "songVolume", "0.7" }, { "markerNamePattern", "Cue {n}" } });
        Peer first (c.first);
        Peer second (c.second);
        ASSERT_EQ (first.line(), "ready");
        ASSERT_EQ (second.line(), "ready");
        first.send ("nudge 0.02");
        ASSERT_EQ (first.line(), "saved");
        second.send ("volume 0.3");
        ASSERT_EQ (second.line(), "saved");
        first.send ("snap 20");
        ASSERT_EQ (first.line(), "saved");

        const auto p = make_standalone();
        const auto name = std::string (c.first) + " then " + c.second;
        EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, 0.02) << name;
        EXPECT_FLOAT_EQ (p->playback().songVolume(), 0.3f) << name;
        EXPECT_DOUBLE_EQ (p->editorModel().snapRadiusPixels, 20.0) << name;
        EXPECT_EQ (p->editorModel().markerNamePattern, "Cue {n}") << name;
    }
}

TEST_F (SettingsSharing, ProgramsSavingAtOnceLoseNoChange)
{
    store ({});
    const struct
    {
        const char* kind;
        const char* setting;
    } peers[] = { { "standalone", "nudge" }, { "plugin", "volume" }, { "standalone", "snap" }, { "plugin", "trim" } };
    std::vector<std::unique_ptr<Peer>> running;
    for (const auto& peer : peers)
        running.push_back (std::make_unique<Peer> (peer.kind));
    for (auto& peer : running)
        ASSERT_EQ (peer->line(), "ready");

    // Every peer sets its own setting 30 times, saving each time, all of them at once.
    constexpr int saves = 30;
    const auto value = [] (int peer, int i) { return peer == 2 ? 1.0 + i : (i + 1) / 1000.0; };
    for (int i = 0; i < saves; ++i)
        for (std::size_t n = 0; n < running.size(); ++n)
        {
            char line[64];
            std::snprintf (line, sizeof line, "%s %.17g", peers[n].setting, value (static_cast<int> (n), i));
            running[n]->send (line);
        }
    for (auto& peer : running)
        for (int i = 0; i < saves; ++i)
            ASSERT_EQ (peer->line(), "saved");
    running.clear();

    const auto p = make_standalone();
    EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, value (0, saves - 1));
    EXPECT_FLOAT_EQ (p->playback().songVolume(), static_cast<float> (value (1, saves - 1)));
    EXPECT_DOUBLE_EQ (p->editorModel().snapRadiusPixels, value (2, saves - 1));
    EXPECT_DOUBLE_EQ (p->editorModel().latencyTrimSeconds, value (3, saves - 1));
    for (const auto& entry : std::filesystem::directory_iterator (folder.path()))
        EXPECT_FALSE (entry.path().extension() == ".tmp") << entry.path();
}

TEST_F (SettingsSharing, TwoProcessorsOfOneProgramKeepEachOthersChanges)
{
    // Two plug-in instances in one host, or a window and a plug-in, each with its own set.
    for (const bool plugins : { true, false })
    {
        store ({ { "nudgeSeconds", "0.01" } });
        const auto first = make_plugin();
        const auto second = plugins ? make_plugin() : make_standalone();
        saveOnThisThread (*first);
        saveOnThisThread (*second);
        first->editorModel().nudgeSeconds = 0.02;
        first->settingsChanged();
        second->playback().setSongVolume (0.3f);
        second->settingsChanged();
        first->editorModel().snapMode = 3;
        first->settingsChanged();
        drain();
        const auto p = make_standalone();
        EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, 0.02) << "plug-ins " << plugins;
        EXPECT_FLOAT_EQ (p->playback().songVolume(), 0.3f) << "plug-ins " << plugins;
        EXPECT_EQ (p->editorModel().snapMode, 3) << "plug-ins " << plugins;
    }
}

/** Waits until the file holds the text, for a hang rather than a speed: false after a long while. */
bool fileComesToHold (const std::filesystem::path& path, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (contents (path).find (text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

TEST_F (SettingsSharing, ChangesMadeWhileAnotherProgramHoldsTheLockGoInOneSave)
{
    for (const char* kind : { "plugin", "standalone" })
    {
        store ({ { "nudgeSeconds", "0.01" }, { "markerNamePattern", "Cue {n}" } });
        Peer peer (kind, true);
        ASSERT_EQ (peer.line(), "ready");
        {
            const velmora::FileLock held (folder.path() / "Velmora.settings.lock", std::chrono::seconds (5));
            for (const char* change : { "nudge 0.02", "volume 0.3", "snap 20", "trim 0.005", "nudge 0.04" })
            {
                peer.send (change);
                ASSERT_EQ (peer.line(), "saved") << kind;
            }
            peer.send ("jobs");
            EXPECT_EQ (peer.line(), "jobs 1") << kind << ": one save waits, and carries every change";
        }
        EXPECT_TRUE (fileComesToHold (path, "val=\"0.04\"")) << kind;
        EXPECT_EQ (peer.close().second, 0) << kind;
        const auto p = make_standalone();
        EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, 0.04) << kind;
        EXPECT_FLOAT_EQ (p->playback().songVolume(), 0.3f) << kind;
        EXPECT_DOUBLE_EQ (p->editorModel().snapRadiusPixels, 20.0) << kind;
        EXPECT_DOUBLE_EQ (p->editorModel().latencyTrimSeconds, 0.005) << kind;
        EXPECT_EQ (p->editorModel().markerNamePattern, "Cue {n}") << kind;
    }
}

/** Another program that holds the lock file at `lock` from its start, prints "held", and lets go
    when its input gives it a line, printing "freed". */
Peer lockHolder (const std::filesystem::path& lock)
{
    return Peer ({ "/usr/bin/python3", "-c",
                   "import fcntl, sys\n"
                   "f = open(sys.argv[1], 'a')\n"
                   "fcntl.flock(f, fcntl.LOCK_EX)\n"
                   "print('held', flush=True)\n"
                   "sys.stdin.readline()\n"
                   "fcntl.flock(f, fcntl.LOCK_UN)\n"
                   "print('freed', flush=True)\n"
                   "sys.stdin.readline()\n",
                   lock.string() });
}

TEST_F (SettingsSharing, ASaveAnotherProgramsLockKeptOutGoesThroughOnceTheLockIsFree)
{
    store ({ { "nudgeSeconds", "0.01" } });
    Peer holder = lockHolder (folder.path() / "Velmora.settings.lock");
    ASSERT_EQ (holder.line(), "held");
    Peer peer ("standalone", true);
    ASSERT_EQ (peer.line(), "ready");
    peer.send ("nudge 0.02");
    ASSERT_EQ (peer.line(), "saved");
    // The first save waits out a lock's patience and fails; the user is told it is not given up.
    peer.send ("notice");
    const auto notice = peer.line();
    EXPECT_NE (notice.find ("did not let go of it in time"), std::string::npos) << notice;
    EXPECT_NE (notice.find ("Velmora saves them as soon as it lets go."), std::string::npos) << notice;
    holder.send ("");
    ASSERT_EQ (holder.line(), "freed");
    // No other change comes: the failed save itself is tried again.
    EXPECT_TRUE (fileComesToHold (path, "<VALUE name=\"nudgeSeconds\" val=\"0.02\"/>")) << contents (path);
    EXPECT_EQ (peer.close().second, 0);
    EXPECT_FALSE (std::filesystem::exists (folder.path() / "Velmora.settings.unsaved"));
}

TEST_F (SettingsSharing, AChangeStillUnwrittenAtTheCloseIsToldThenAndAtTheNextStart)
{
    const auto note = folder.path() / "Velmora.settings.unsaved";
    const auto errors = folder.path() / "errors.txt";
    for (const char* kind : { "plugin", "standalone" })
    {
        store ({ { "nudgeSeconds", "0.01" } });
        Peer holder = lockHolder (folder.path() / "Velmora.settings.lock");
        ASSERT_EQ (holder.line(), "held");
        {
            Peer peer (kind, true, std::nullopt, errors);
            ASSERT_EQ (peer.line(), "ready");
            peer.send ("nudge 0.02");
            ASSERT_EQ (peer.line(), "saved");
            EXPECT_EQ (peer.close().second, 0) << kind;
        }
        holder.send ("");
        ASSERT_EQ (holder.line(), "freed");
        EXPECT_NE (contents (path).find ("val=\"0.01\""), std::string::npos) << kind;
        const std::string told = "Velmora could not save the settings changed before this close (nudgeSeconds) to " + path.string()
                               + ", because " + path.string() + ".lock is held by another program";
        EXPECT_NE (contents (errors).find (told), std::string::npos) << kind << ": " << contents (errors);

        const auto next = make_standalone();
        const auto notice = next->settingsProblem().toStdString();
        EXPECT_NE (notice.find ("Velmora could not save the settings changed before it last closed (nudgeSeconds)"), std::string::npos)
            << kind << ": " << notice;
        EXPECT_FALSE (std::filesystem::exists (note)) << kind << ": the note is read once";
    }
}

TEST_F (SettingsSharing, AChangeMadeDuringASlowSaveIsWrittenAfterTheCloseWait)
{
    vm_app::SettingsFile settings (path);
    std::mutex guard;
    std::condition_variable turn;
    bool reading = false;
    bool released = false;
    settings.setReader ([&] (const std::filesystem::path& file, std::size_t limit) {
        std::unique_lock lock (guard);
        reading = true;
        turn.notify_all();
        turn.wait (lock, [&] { return released; });
        return velmora::read_regular_file (file, limit);
    });
    settings.setValue ("nudgeSeconds", 0.02);
    ASSERT_TRUE (settings.askToSave());
    std::thread saver ([&settings] {
        while (settings.nextSave())
        {
            try
            {
                (void) settings.save();
            }
            catch (...)
            {
            }
        }
    });
    {
        std::unique_lock lock (guard);
        turn.wait (lock, [&] { return reading; });
    }
    settings.setValue ("nudgeSeconds", 0.04);
    EXPECT_FALSE (settings.askToSave()) << "the saver runs";
    // The close's wait runs out while the save is slow; no other program holds the lock.
    settings.finishSaving (std::chrono::milliseconds (0));
    {
        const std::scoped_lock lock (guard);
        released = true;
    }
    turn.notify_all();
    saver.join();
    EXPECT_NE (contents (path).find ("<VALUE name=\"nudgeSeconds\" val=\"0.04\"/>"), std::string::npos) << contents (path);
}

TEST_F (SettingsSharing, TheCloseTriesOnceMoreWhatAFailedSaveLeft)
{
    vm_app::SettingsFile settings (path);
    settings.setValue ("nudgeSeconds", 0.02);
    {
        const velmora::FileLock held (folder.path() / "Velmora.settings.lock", std::chrono::milliseconds (0));
        EXPECT_THROW ((void) settings.save (std::chrono::milliseconds (0)), velmora::LockHeldError);
    }
    settings.finishSaving (vm_app::SettingsFile::closingPatience);
    EXPECT_NE (contents (path).find ("<VALUE name=\"nudgeSeconds\" val=\"0.02\"/>"), std::string::npos) << contents (path);
}

TEST_F (SettingsSharing, ClosingWaitsOnlyBrieflyForALockAnotherProgramKeeps)
{
    for (const char* kind : { "plugin", "standalone" })
    {
        store ({ { "nudgeSeconds", "0.01" } });
        const auto stored = contents (path);
        const velmora::FileLock held (folder.path() / "Velmora.settings.lock", std::chrono::seconds (5));
        Peer peer (kind, true);
        ASSERT_EQ (peer.line(), "ready");
        for (const char* change : { "nudge 0.02", "volume 0.3", "snap 20", "trim 0.005", "nudge 0.04" })
        {
            peer.send (change);
            ASSERT_EQ (peer.line(), "saved") << kind;
        }
        // The lock is still held when the peer has gone: its close waited for the save only its
        // own short while (closingPatience, a second), not a lock's patience. The bound is a
        // hang's, not a speed's: it leaves a loaded machine seconds to end a process, yet fails a
        // close that waits anything near the lock's ten seconds.
        const auto [took, status] = peer.close();
        constexpr auto bound = vm_app::SettingsFile::closingPatience + std::chrono::seconds (5);
        static_assert (bound < vm_app::SettingsFile::lockPatience * 2 / 3);
        EXPECT_EQ (status, 0) << kind;
        EXPECT_LT (took, bound) << kind << ": closing waited " << took.count() << " ms for the lock";
        EXPECT_EQ (contents (path), stored) << kind << ": written without the lock";
    }
}

TEST_F (SettingsSharing, ALockFileThisUserCannotWriteStopsNoSave)
{
    // Another user's run left the lock file, readable to all and writable to it alone. Root
    // ignores permission bits, so the peer runs as "nobody"; any other user meets the bits of a
    // file it may not write as they stand.
    const bool asRoot = ::geteuid() == 0;
    const passwd* nobody = asRoot ? ::getpwnam ("nobody") : nullptr;
    if (asRoot && nobody == nullptr)
        GTEST_SKIP() << "running as root and there is no user \"nobody\" to run the peer as";
    using std::filesystem::perms;
    for (const char* kind : { "standalone", "plugin" })
    {
        store ({ { "songVolume", "0.3" } });
        const auto lock = folder.path() / "Velmora.settings.lock";
        std::ofstream (lock).flush();
        std::filesystem::permissions (lock, perms::owner_read | perms::group_read | perms::others_read);
        std::filesystem::permissions (path, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
        std::filesystem::permissions (folder.path(), perms::all);
        {
            Peer peer (kind, false, asRoot ? std::optional<uid_t> (nobody->pw_uid) : std::nullopt);
            ASSERT_EQ (peer.line(), "ready") << kind;
            peer.send ("nudge 0.02");
            EXPECT_EQ (peer.line(), "saved") << kind;
            EXPECT_EQ (peer.close().second, 0) << kind;
        }
        const auto p = make_standalone();
        EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, 0.02) << kind;
        EXPECT_FLOAT_EQ (p->playback().songVolume(), 0.3f) << kind;
        std::filesystem::remove (lock);
    }
}

TEST_F (SettingsSharing, ASaveKeepsEveryKeyItDidNotChange)
{
    // A newer version's keys, one JUCE keeps as markup, and a value of ours this program cannot
    // use: an older program's save changes none of them.
    const std::string kept[] = {
        "<VALUE name=\"zzz\" val=\"from a newer version\"/>",
        "<VALUE name=\"zzMarkup\"><thing a=\"1\">text</thing></VALUE>",
        "<VALUE name=\"snapRadiusPixels\" val=\"wide\"/>",
        "<VALUE name=\"songVolume\" val=\"0.3\"/>",
    };
    for (const char* kind : { "standalone", "plugin" })
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n";
        for (const auto& element : kept)
            text += "  " + element + "\r\n";
        std::ofstream (path, std::ios::binary | std::ios::trunc) << text + "</PROPERTIES>\r\n";
        {
            Peer peer (kind);
            ASSERT_EQ (peer.line(), "ready");
            peer.send ("nudge 0.02");
            ASSERT_EQ (peer.line(), "saved");
        }
        const auto saved = contents (path);
        for (const auto& element : kept)
            EXPECT_NE (saved.find (element), std::string::npos) << kind << ": lost " << element << " in\n" << saved;
        EXPECT_NE (saved.find ("<VALUE name=\"nudgeSeconds\" val=\"0.02\"/>"), std::string::npos) << kind;
        const auto p = make_standalone();
        EXPECT_DOUBLE_EQ (p->editorModel().snapRadiusPixels, 10.0) << kind << ": a value it cannot use is read as the default";
    }
}

//==================================================================================================
// A file that is there but cannot be read: never replaced, and a failed save told once.

/** A reader that fails as the system would, with the errno value given. */
vm_app::SettingsFile::Reader failingWith (int error, bool opened)
{
    return [error, opened] (const std::filesystem::path& p, std::size_t) {
        velmora::RegularFileRead read;
        read.outcome = velmora::RegularFileRead::Outcome::unreadable;
        read.error = error;
        read.opened = opened;
        read.message = p.string() + (opened ? " could not be read to its end (" : " cannot be read (") + std::strerror (error) + ").";
        return read;
    };
}

using UnreadableSettings = velmora::test::SettingsFile;

TEST_F (UnreadableSettings, IsLeftAsItIsAndTheProgramStartsFromItsDefaults)
{
    store ({ { "songVolume", "0.3" }, { "markerNamePattern", "Cue {n}" }, { "exportFolder", "/music/out" } });
    const auto stored = contents (path);
    const struct
    {
        const char* name;
        int error;
        bool opened;
    } cases[] = { { "input or output error", EIO, true }, { "too many open files", EMFILE, false }, { "permission", EACCES, false } };
    for (const auto& c : cases)
    {
        vm_app::SettingsFile file (path, failingWith (c.error, c.opened));
        EXPECT_TRUE (juce::String (file.problem()).startsWith ("Velmora started with its default settings and leaves the settings file as it is, because "))
            << c.name << ": " << file.problem();
        EXPECT_FALSE (file.keptForTheRun()) << c.name;
        EXPECT_TRUE (file.values().getAllProperties().size() == 0) << c.name;
        file.markUnchanged();
        file.setValue ("nudgeSeconds", 0.5);
        try
        {
            file.save();
            ADD_FAILURE() << c.name << ": a save over a file it cannot read";
        }
        catch (const velmora::FileError& problem)
        {
            EXPECT_TRUE (juce::String (problem.what()).endsWith (", so it is left as it is.")) << problem.what();
        }
        EXPECT_EQ (contents (path), stored) << c.name;

        // Once it reads again, the change goes on top of what it holds.
        file.setReader (velmora::read_regular_file);
        file.save();
        const auto p = make_standalone();
        EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, 0.5) << c.name;
        EXPECT_FLOAT_EQ (p->playback().songVolume(), 0.3f) << c.name;
        EXPECT_EQ (p->editorModel().markerNamePattern, "Cue {n}") << c.name;
        EXPECT_EQ (p->storedExportSettings().folder, std::filesystem::path ("/music/out")) << c.name;
        store ({ { "songVolume", "0.3" }, { "markerNamePattern", "Cue {n}" }, { "exportFolder", "/music/out" } });
    }
}

TEST_F (UnreadableSettings, AFailedSaveIsToldOnceUntilASaveSucceeds)
{
    store ({ { "songVolume", "0.3" } });
    const auto stored = contents (path);
    const auto p = make_standalone();
    ASSERT_TRUE (p->settingsProblem().isEmpty());
    saveOnThisThread (*p);
    p->settingsFile()->setReader (failingWith (EIO, true));

    p->editorModel().nudgeSeconds = 0.5;
    p->settingsChanged();
    drain();
    EXPECT_EQ (p->settingsProblem(), "The settings could not be saved: " + juce::String (path.string())
                                          + " could not be read to its end (Input/output error), so it is left as it is.");
    p->dismissSettingsProblem();
    p->editorModel().nudgeSeconds = 0.25;
    p->settingsChanged();
    drain();
    EXPECT_TRUE (p->settingsProblem().isEmpty()) << "told once: " << p->settingsProblem();
    EXPECT_EQ (contents (path), stored);

    p->settingsFile()->setReader (velmora::read_regular_file);
    p->settingsChanged();
    drain();
    EXPECT_TRUE (p->settingsProblem().isEmpty());
    EXPECT_DOUBLE_EQ (make_standalone()->editorModel().nudgeSeconds, 0.25);

    // After a save that worked, the next failure is told again.
    p->settingsFile()->setReader (failingWith (EMFILE, false));
    p->editorModel().nudgeSeconds = 0.125;
    p->settingsChanged();
    drain();
    EXPECT_TRUE (p->settingsProblem().startsWith ("The settings could not be saved: ")) << p->settingsProblem();
}

TEST_F (UnreadableSettings, AFolderAtThePathIsToldAndNeverWrittenInto)
{
    store ({});
    const auto p = make_plugin();
    saveOnThisThread (*p);
    std::filesystem::remove (path);
    std::filesystem::create_directory (path);
    p->editorModel().nudgeSeconds = 0.5;
    p->settingsChanged();
    drain();
    EXPECT_EQ (p->settingsProblem(), "The settings could not be saved: " + juce::String (path.string()) + " is a folder, not a file, so nothing was written.");
    EXPECT_TRUE (std::filesystem::is_empty (path));
}

TEST_F (UnreadableSettings, WhateverASaveThrowsIsAFailedSaveAndTheProgramGoesOn)
{
    store ({});
    const struct
    {
        const char* name;
        std::function<void()> thrower;
        const char* told;
    } cases[] = {
        { "no memory", [] { throw std::bad_alloc(); }, "The settings could not be saved: there was not enough memory." },
        { "a logic error", [] { throw std::logic_error ("broken"); }, "The settings could not be saved: a fault in Velmora stopped it (broken)." },
        { "no exception class", [] { throw 7; }, "The settings could not be saved: a fault in Velmora stopped it." },
    };
    for (const auto& c : cases)
    {
        const auto p = make_standalone();
        saveOnThisThread (*p);
        p->settingsFile()->setReader ([&c] (const std::filesystem::path&, std::size_t) -> velmora::RegularFileRead {
            c.thrower();
            return {};
        });
        p->editorModel().nudgeSeconds = 0.5;
        p->settingsChanged();
        drain();
        EXPECT_EQ (p->settingsProblem(), c.told) << c.name;
    }
}

} // namespace
