#pragma once

// Running a program for a benchmark: its exit status, its wall time and, when asked, its peak
// memory; and the memory of the benchmark's own process.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::bench
{

struct Run
{
    double wall_seconds = 0.0;
    double peak_bytes = 0.0; ///< 0 unless the memory was watched
    int status = -1;
};

/** The first program of that name on PATH, or nothing. */
inline std::optional<std::filesystem::path> on_path (const std::string& name)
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

/** VmHWM of a running process in bytes; 0 once it has ended. */
inline double high_water_bytes (pid_t pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (in, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) * 1024.0;
    return 0.0;
}

/** Kilobytes of a /proc/self/status line ("VmHWM:", "VmRSS:"); -1 without one. */
inline long status_kib (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key)
        {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return -1;
}

/** Starts a new peak of the resident size, with the memory freed so far handed back first. */
inline void reset_peak()
{
    ::malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** Starts a program with the environment plus `extra` (NAME=value), its output thrown away;
    -1 if it could not be started. */
inline pid_t start_program (const std::vector<std::string>& command, const std::vector<std::string>& extra)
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

/** Runs a program with `input` on its standard input, kept open until it ends (the worker
    reads a closed input as a request to stop), its standard output to `out` and its errors to
    /dev/null. Watching its memory means looking every 5 ms, which can add as much to the wall
    time: leave it off where the time is the figure. */
inline Run run_program (const std::vector<std::string>& command, const std::string& input, const std::filesystem::path& out,
                        bool watch_memory)
{
    int pipe_ends[2];
    if (::pipe (pipe_ends) != 0)
        throw std::runtime_error ("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addclose (&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose (&actions, pipe_ends[1]);
    posix_spawn_file_actions_addopen (&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipe_ends[0]);
    if (failed != 0)
    {
        ::close (pipe_ends[1]);
        throw std::runtime_error ("could not start " + command[0]);
    }
    if (! input.empty() && ::write (pipe_ends[1], input.data(), input.size()) != static_cast<ssize_t> (input.size()))
        throw std::runtime_error ("the request could not be written");
    int status = 0;
    bool waited = false;
    if (! watch_memory)
        waited = ::waitpid (pid, &status, 0) == pid;
    for (bool running = watch_memory; running;)
    {
        // The program's own high-water mark: the rusage of a spawned child would also count the
        // memory of this process, which the child shares until it starts the program.
        run.peak_bytes = std::max (run.peak_bytes, high_water_bytes (pid));
        const pid_t ended = ::waitpid (pid, &status, WNOHANG);
        waited = ended == pid;
        running = ended == 0;
        if (running)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ::close (pipe_ends[1]);
    if (! waited)
        return run;
    run.wall_seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return run;
}

/** The last line of a file that is not empty. */
inline std::string last_line (const std::filesystem::path& path)
{
    std::ifstream in (path);
    std::string line, last;
    while (std::getline (in, line))
        if (! line.empty())
            last = line;
    return last;
}

} // namespace velmora::bench
