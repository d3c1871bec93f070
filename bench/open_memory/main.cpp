// The memory of opening a long real recording: a 120-minute song written by scripts/real-song
// (a recording from Debian's free music, repeated), opened in Velmora with a fresh cache (the
// program decodes it for playback while the helper analyses it) and then again with its
// analysis cached. Each open is the program started on the file with --quit, so that it ends
// once the song is open; the memory of the program and of every helper it starts is looked at
// every 5 ms, and the figure is the most that they held at once. Aims: a cold open at most
// 8 GB; a cached open at most Sonic Visualiser's memory on the same file (its peak while it
// loads the file, when sonic-visualiser is installed, on settings of its own that answer its
// first-run question; its figure is left out, and the benchmark fails, when its window never
// names the song).
// Run it under xvfb-run; TMPDIR chooses the folder of the recording (1.3 GB) and the cache.
//
//   bench_open_memory [MINUTES] [PROGRAM HELPER]
//
// PROGRAM and HELPER name another build's Velmora and vm-worker, to measure them the same way.

#include "bench/support/run_program.h"
#include "bench/support/sonic_visualiser.h"
#include "bench/support/window_title.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
using velmora::bench::on_path;
using velmora::bench::start_program;
using velmora::bench::window_names;

constexpr double gigabyte = 1024.0 * 1024.0 * 1024.0;

/** A "Name: <n> kB" line of a process's status, in bytes; 0 once it has ended. */
double status_bytes (pid_t pid, std::string_view key)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (in, line))
        if (line.size() > key.size() && line.compare (0, key.size(), key) == 0 && line[key.size()] == ':')
            return std::stod (line.substr (key.size() + 1)) * 1024.0;
    return 0.0;
}

/** The process and every process below it. */
void family (pid_t pid, std::set<pid_t>& out)
{
    if (! out.insert (pid).second)
        return;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/task", error))
    {
        std::ifstream in (task.path() / "children");
        for (pid_t child = 0; in >> child;)
            family (child, out);
    }
}

struct OpenMemory
{
    double together = 0.0; ///< the most the program and its helpers held at once
    double program = 0.0;  ///< the program's own peak
    double helpers = 0.0;  ///< the largest peak of a helper
    double seconds = 0.0;
    int status = -1;
};

/** Runs the command and watches the resident memory of it and its children until it ends. */
OpenMemory watch (const std::vector<std::string>& command, const std::vector<std::string>& extra, double longest_seconds)
{
    OpenMemory memory;
    const auto begun = Clock::now();
    const pid_t pid = start_program (command, extra);
    if (pid < 0)
        return memory;
    for (;;)
    {
        std::set<pid_t> processes;
        family (pid, processes);
        double sum = 0.0;
        for (const pid_t p : processes)
        {
            sum += status_bytes (p, "VmRSS");
            const double peak = status_bytes (p, "VmHWM");
            if (p == pid)
                memory.program = std::max (memory.program, peak);
            else
                memory.helpers = std::max (memory.helpers, peak);
        }
        memory.together = std::max (memory.together, sum);
        int status = 0;
        const pid_t ended = ::waitpid (pid, &status, WNOHANG);
        memory.seconds = std::chrono::duration<double> (Clock::now() - begun).count();
        if (ended == pid)
        {
            memory.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            break;
        }
        if (memory.seconds > longest_seconds)
        {
            ::kill (pid, SIGKILL);
            (void) ::waitpid (pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return memory;
}

struct PeerMemory
{
    double peak = 0.0;
    bool named = false; ///< whether its window named the song, which it does once it has it open
};

/** Sonic Visualiser's peak memory while it loads the song: it has no way to quit once loaded,
    so it is watched until its memory has not grown for 10 s, then ended. A program that sits
    on a question instead grows no more either, and its window never names the song. */
PeerMemory sonic_visualiser_peak (Display* display, const std::filesystem::path& program, const std::filesystem::path& song,
                                  const std::vector<std::string>& environment)
{
    PeerMemory memory;
    const pid_t pid = start_program ({ program.string(), "--no-audio", "--no-osc", "--no-splash", song.string() }, environment);
    if (pid < 0)
        return memory;
    auto grown = Clock::now();
    while (std::chrono::duration<double> (Clock::now() - grown).count() < 10.0)
    {
        const double now = status_bytes (pid, "VmHWM");
        if (now > memory.peak)
        {
            memory.peak = now;
            grown = Clock::now();
        }
        memory.named = memory.named || window_names (display, song.filename().string());
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    ::kill (pid, SIGKILL);
    int status = 0;
    (void) ::waitpid (pid, &status, 0);
    return memory;
}

void print_open (const char* kind, double minutes, const OpenMemory& m, const std::string& aim)
{
    std::printf ("%s open of a real %g-minute song: %.2f GB at once (program %.2f GB, helper %.2f GB), %.1f s%s\n", kind, minutes,
                 m.together / gigabyte, m.program / gigabyte, m.helpers / gigabyte, m.seconds, aim.c_str());
}

} // namespace

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 120.0;
    const std::string app = argc > 3 ? argv[2] : VELMORA_BENCH_APP;
    const std::string worker = argc > 3 ? argv[3] : VELMORA_BENCH_WORKER;
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    if (display == nullptr)
    {
        std::printf ("open memory: skipped, there is no X display (run it under xvfb-run)\n");
        return 0;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-memory-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path scratch (pattern);
    const auto song = scratch / "song.wav";
    const std::string make = "'" VELMORA_BENCH_SOURCE "/scripts/real-song' '" + song.string() + "' " + std::to_string (minutes);
    if (std::system (make.c_str()) != 0)
    {
        std::printf ("open memory: skipped, scripts/real-song could not write the recording "
                     "(apt-get install fretsonfire-songs-muldjord sox)\n");
        std::filesystem::remove_all (scratch);
        return 0;
    }

    const std::vector<std::string> env = {
        "VELMORA_WORKER_EXE=" + worker, "VELMORA_MODELS=" VELMORA_BENCH_MODELS,
        "VELMORA_CACHE=" + (scratch / "cache").string(), "VELMORA_SETTINGS=off",
    };
    const std::vector<std::string> open = { app, "--no-audio", "--quit", "--timeout", "1800", song.string() };
    int status = 0;
    const auto cold = watch (open, env, 1900.0);
    if (cold.status != 0)
    {
        std::printf ("open memory: Velmora could not open %s (exit status %d)\n", song.c_str(), cold.status);
        status = 1;
    }
    else
    {
        char aim[64];
        std::snprintf (aim, sizeof aim, " (aim: at most 8 GB together)");
        print_open ("cold", minutes, cold, aim);
        const auto cached = watch (open, env, 1900.0);
        std::string beside = " (Sonic Visualiser is not installed: apt-get install sonic-visualiser to compare)";
        if (const auto sonic = on_path ("sonic-visualiser"))
        {
            const auto environment = velmora::bench::sonic_visualiser_home (*sonic, scratch / "sv-home");
            if (! environment)
                beside = " (Sonic Visualiser skipped: sonic-visualiser --version gave no version to answer its first-run "
                         "question with)";
            else if (const auto theirs = sonic_visualiser_peak (display.get(), *sonic, song, *environment); ! theirs.named)
            {
                beside = " (Sonic Visualiser's " + std::to_string (static_cast<int> (theirs.peak / (1024.0 * 1024.0)))
                         + " MB left out: its window never named " + song.filename().string() + ", so it did not load the song)";
                status = 1;
            }
            else
            {
                char text[128];
                std::snprintf (text, sizeof text, " beside Sonic Visualiser's %.2f GB: %.2f of it (aim: at most 1)", theirs.peak / gigabyte,
                               cached.together / theirs.peak);
                beside = text;
            }
        }
        if (cached.status != 0)
        {
            std::printf ("open memory: the cached open of %s failed (exit status %d)\n", song.c_str(), cached.status);
            status = 1;
        }
        else
            print_open ("cached", minutes, cached, beside);
    }
    std::filesystem::remove_all (scratch);
    return status;
}
