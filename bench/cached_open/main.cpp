// A song whose analysis is cached, opened in Velmora, beside Sonic Visualiser (Debian's
// sonic-visualiser) loading the same WAV: real recordings of 3.5 and 30 minutes written by
// scripts/real-song. Each program is started on the file and timed from its start to its first
// full paint of the loaded song. Aim: Velmora in at most half of Sonic Visualiser's time.
// Run it under xvfb-run (the programs share the benchmark's X display, one at a time); TMPDIR
// chooses the folder of the recordings and of the cache.
//
//   bench_cached_open
//
// First full paint, the same for both programs: the benchmark captures the whole X screen
// (ImageMagick's import of the root window, about every 85 ms) from the program's start. The loaded song
// is on the screen once the picture stops changing: the time counted is that of the first
// capture showing the picture that then stays unchanged for `settled_seconds` (longer than any
// pause of either program while it loads). The picture must differ from the empty screen
// before the start. Velmora's analysis is put into a fresh cache by one open first (with the
// worker benchmark's generated models); Sonic Visualiser runs on settings of its own in which
// its first-run question is answered (no network), without its splash screen and without
// audio, as Velmora runs without audio. Runs alternate; the medians of three are printed.
// Without sonic-visualiser, or without the recordings, it says so in one line and stops.

#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr double settled_seconds = 4.0;
constexpr double longest_seconds = 180.0;
constexpr int runs = 3;

/** The first program of that name on PATH, or nothing. */
std::optional<std::filesystem::path> on_path (const std::string& name)
{
    const char* path = std::getenv ("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (! rest.empty())
    {
        const auto colon = rest.find (':');
        const std::filesystem::path candidate = std::filesystem::path (rest.substr (0, colon)) / name;
        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr (colon + 1);
    }
    return std::nullopt;
}

/** Starts a program with the environment plus `extra` (NAME=value), its output thrown away. */
pid_t start (const std::vector<std::string>& command, const std::vector<std::string>& extra)
{
    std::vector<std::string> environment (extra);
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back (*e);
    std::vector<char*> envp, argv;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    std::vector<std::string> words (command);
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? pid : -1;
}

int wait_for (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** A hash of the whole screen as it is now, captured as the window tests capture it, with
    ImageMagick's import. A capture takes about 75 ms on a 1600 x 1000 screen, the same for
    both programs. */
class ScreenHash
{
public:
    explicit ScreenHash (std::filesystem::path file_) : file (std::move (file_)) {}

    [[nodiscard]] std::size_t capture() const
    {
        const pid_t pid = start ({ "/usr/bin/import", "-window", "root", "-depth", "8", "rgb:" + file.string() }, {});
        if (pid < 0 || wait_for (pid) != 0)
            return 0;
        std::ifstream in (file, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        return std::hash<std::string> {}(bytes);
    }

private:
    std::filesystem::path file;
};

/** Seconds from the program's start to its first full paint; nothing when the picture did not
    settle in time or the program could not be started. The program is ended afterwards. */
std::optional<double> time_to_settled_picture (const ScreenHash& screen, const std::vector<std::string>& command,
                                               const std::vector<std::string>& extra)
{
    const std::size_t empty = screen.capture();
    const auto begun = Clock::now();
    const pid_t pid = start (command, extra);
    if (pid < 0)
        return std::nullopt;
    std::size_t last = empty;
    double last_changed = 0.0;
    std::optional<double> result;
    for (;;)
    {
        const double now = std::chrono::duration<double> (Clock::now() - begun).count();
        const std::size_t picture = screen.capture();
        if (picture != last)
        {
            last = picture;
            last_changed = now;
        }
        else if (last != empty && now - last_changed >= settled_seconds)
        {
            result = last_changed;
            break;
        }
        if (now > longest_seconds)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ::kill (pid, SIGKILL);
    (void) wait_for (pid);
    return result;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The version of `sonic-visualiser --version` (written on its error output), which names its
    first-run setting; empty when none is found. */
std::string sonic_visualiser_version (const std::filesystem::path& program, const std::filesystem::path& scratch)
{
    const auto out = scratch / "sv-version.txt";
    const std::string command = "'" + program.string() + "' --version >'" + out.string() + "' 2>&1";
    if (std::system (command.c_str()) != 0)
        return {};
    std::ifstream in (out);
    std::string word;
    while (in >> word)
        if (std::isdigit (static_cast<unsigned char> (word.front())) != 0 && word.find ('.') != std::string::npos)
            return word;
    return {};
}

} // namespace

int main()
{
    const auto sonic = on_path ("sonic-visualiser");
    if (! sonic)
    {
        std::printf ("cached open beside Sonic Visualiser: skipped, sonic-visualiser is not installed (apt-get install sonic-visualiser)\n");
        return 0;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("cached open beside Sonic Visualiser: skipped, there is no X display (run it under xvfb-run)\n");
        return 0;
    }

    // TMPDIR chooses where the recordings go (a 30-minute one takes 355 MB).
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-open-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path scratch (pattern);
    const std::string version = sonic_visualiser_version (*sonic, scratch);
    if (version.empty())
    {
        std::printf ("cached open beside Sonic Visualiser: skipped, sonic-visualiser --version gave no version to answer its first-run question with\n");
        std::filesystem::remove_all (scratch);
        return 0;
    }
    const ScreenHash screen (scratch / "screen.rgb");
    const auto home = scratch / "sv-home";
    std::filesystem::create_directories (home / ".config" / "sonic-visualiser");
    std::ofstream (home / ".config" / "sonic-visualiser" / "Sonic Visualiser.conf")
        << "[Preferences]\nnetwork-permission-" << version << "=false\n";

    const std::vector<std::string> velmora_env = {
        "VELMORA_WORKER_EXE=" VELMORA_BENCH_WORKER, "VELMORA_MODELS=" VELMORA_BENCH_MODELS,
        "VELMORA_CACHE=" + (scratch / "cache").string(), "VELMORA_SETTINGS=off",
    };
    const std::vector<std::string> sonic_env = { "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string() };

    int status = 0;
    for (const double minutes : { 3.5, 30.0 })
    {
        const auto song = scratch / ("song " + std::to_string (static_cast<int> (minutes * 10)) + ".wav");
        const std::string make = "'" VELMORA_BENCH_SOURCE "/scripts/real-song' '" + song.string() + "' " + std::to_string (minutes);
        if (const int made = std::system (make.c_str()); made != 0)
        {
            std::printf ("cached open beside Sonic Visualiser: skipped, scripts/real-song could not write the recording "
                         "(apt-get install fretsonfire-songs-muldjord sox)\n");
            break;
        }
        // The analysis goes into the cache here, so that the timed opens find it.
        const pid_t first = start ({ VELMORA_BENCH_APP, "--no-audio", "--quit", "--timeout", "600", song.string() }, velmora_env);
        if (first < 0 || wait_for (first) != 0)
        {
            std::printf ("cached open beside Sonic Visualiser: Velmora could not analyse %s\n", song.c_str());
            status = 1;
            break;
        }

        std::vector<double> ours, theirs;
        for (int r = 0; r < runs; ++r)
        {
            const auto v = time_to_settled_picture (screen, { VELMORA_BENCH_APP, "--no-audio", song.string() }, velmora_env);
            const auto s = time_to_settled_picture (
                screen, { sonic->string(), "--no-audio", "--no-osc", "--no-splash", song.string() }, sonic_env);
            if (! v || ! s)
            {
                std::printf ("cached open beside Sonic Visualiser: the picture of %s did not settle within %.0f s\n",
                             ! v ? "Velmora" : "Sonic Visualiser", longest_seconds);
                status = 1;
                break;
            }
            ours.push_back (*v);
            theirs.push_back (*s);
        }
        if (ours.size() == runs)
        {
            const double v = median (ours);
            const double s = median (theirs);
            std::printf ("cached open of a real %.1f-minute song: Velmora %.2f s, Sonic Visualiser %.2f s: %.2f of its time "
                         "(aim: at most 0.5)\n",
                         minutes, v, s, v / s);
        }
        std::filesystem::remove (song);
    }
    std::filesystem::remove_all (scratch);
    XCloseDisplay (display);
    return status;
}
