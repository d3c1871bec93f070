// A tiny program the child-process tests start; what it does is chosen by its first argument.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace
{

void say (const std::string& text)
{
    (void) ::write (STDOUT_FILENO, text.data(), text.size());
}

// Lists every open descriptor as "<fd> <what it is>", one a line.
int list_descriptors()
{
    DIR* folder = ::opendir ("/proc/self/fd");
    if (folder == nullptr)
        return 3;
    const int own = ::dirfd (folder);
    while (const dirent* entry = ::readdir (folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi (entry->d_name);
        if (fd == own)
            continue;
        char target[512] = {};
        const std::string link = std::string ("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink (link.c_str(), target, sizeof target - 1);
        say (std::to_string (fd) + " " + (n > 0 ? std::string (target, static_cast<std::size_t> (n)) : "?") + "\n");
    }
    ::closedir (folder);
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo")
    {
        std::string line;
        std::getline (std::cin, line);
        say ("request: " + line + "\n");
        say ("second line\r\n");
        say ("last line\n");
        return 7;
    }
    if (mode == "arguments")
    {
        for (int i = 2; i < argc; ++i)
            say (std::string ("[") + argv[i] + "]\n");
        return 0;
    }
    if (mode == "descriptors")
        return list_descriptors();
    if (mode == "stderr")
    {
        std::fputs ("this goes nowhere\n", stderr);
        std::fflush (stderr);
        say ("done\n");
        return 0;
    }
    if (mode == "sleep")
    {
        ::sleep (60);
        return 0;
    }
    if (mode == "signal")
    {
        std::raise (SIGTERM);
        return 0;
    }
    // "silent" and anything else: end at once without output.
    return 0;
}
