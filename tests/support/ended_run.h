#pragma once

// Test support: the folder of a run without a home folder that ended without removing it, as a
// killed run leaves it, made by a child process of its own.

#include "app/processor/RunCacheFolder.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test
{

/** The folder a run made in `root`, with the file "entry.npy" in it, before it ended by
    `signal` (or by _exit when signal is 0); empty when it made none. The run's wait status goes
    to status when given. */
inline std::filesystem::path folder_of_an_ended_run (const std::filesystem::path& root, int signal, int* status = nullptr)
{
    int ends[2];
    if (::pipe (ends) != 0)
        return {};
    std::fflush (stdout);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close (ends[0]);
        vm_app::RunCacheFolder folder ({ root });
        std::ofstream (folder.path() / "entry.npy") << "data";
        const std::string name = folder.path().string();
        (void) ! ::write (ends[1], name.data(), name.size());
        ::close (ends[1]);
        if (signal != 0)
            ::raise (signal);
        ::_exit (0);
    }
    ::close (ends[1]);
    std::string name;
    char buffer[512];
    for (ssize_t got; (got = ::read (ends[0], buffer, sizeof buffer)) > 0;)
        name.append (buffer, static_cast<std::size_t> (got));
    ::close (ends[0]);
    int ended = 0;
    ::waitpid (child, &ended, 0);
    if (status != nullptr)
        *status = ended;
    return name;
}

} // namespace velmora::test
