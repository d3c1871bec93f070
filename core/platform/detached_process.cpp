#include "core/platform/detached_process.h"

#include "core/platform/argument_vector.h"
#include "core/platform/error_codes.h"
#include "core/text/utf8.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora
{
namespace
{

std::string errno_text (int value)
{
    return windows_error_text (std::error_code (value, std::system_category()));
}

// The descriptors the children need must not be 0, 1 or 2, which the grandchild overwrites.
int above_standard (int fd) noexcept
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl (fd, F_DUPFD_CLOEXEC, 3);
    ::close (fd);
    return moved;
}

[[noreturn]] void report_and_exit (int fd, int value) noexcept
{
    (void) ! ::write (fd, &value, sizeof value);
    ::_exit (127);
}

// Runs in the grandchild, a copy of a possibly many-threaded process: only calls that are safe
// after fork, no allocation.
[[noreturn]] void become_program (const char* path, char* const* argv, int null_device, int status) noexcept
{
    sigset_t none;
    sigemptyset (&none);
    ::sigprocmask (SIG_SETMASK, &none, nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction (SIGPIPE, &fallback, nullptr);
    for (int target = 0; target <= 2; ++target)
        if (::dup2 (null_device, target) < 0)
            report_and_exit (status, errno);
    // Every other descriptor, whoever opened it, closes when the program starts.
    ::close_range (3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execv (path, argv);
    report_and_exit (status, errno);
}

} // namespace

bool start_detached (const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::string& error)
{
    const auto argv = argument_vector (program, arguments);

    // The status pipe closes on exec: reading nothing before its end means the program runs,
    // an error number means it did not start.
    int status[2] = { -1, -1 };
    if (::pipe2 (status, O_CLOEXEC) != 0)
    {
        error = "The program could not be prepared: " + errno_text (errno);
        return false;
    }
    status[0] = above_standard (status[0]);
    status[1] = above_standard (status[1]);
    const int null_device = above_standard (::open ("/dev/null", O_RDWR | O_CLOEXEC));
    const auto release = [&] {
        for (const int fd : { status[0], status[1], null_device })
            if (fd >= 0)
                ::close (fd);
    };
    if (status[0] < 0 || status[1] < 0 || null_device < 0)
    {
        error = "The program could not be prepared: " + errno_text (errno);
        release();
        return false;
    }

    // _Fork runs no fork handlers: the children call nothing that would need them.
    const pid_t between = ::_Fork();
    if (between < 0)
    {
        error = "The program " + make_valid_utf8 (program.native()) + " could not be started: " + errno_text (errno);
        release();
        return false;
    }
    if (between == 0)
    {
        ::setsid();
        const pid_t grandchild = ::_Fork();
        if (grandchild == 0)
            become_program (program.c_str(), argv.data(), null_device, status[1]);
        if (grandchild < 0)
            report_and_exit (status[1], errno);
        ::_exit (0);
    }

    ::close (status[1]);
    status[1] = -1;
    int ended = 0;
    while (::waitpid (between, &ended, 0) < 0 && errno == EINTR)
    {
    }
    int failure = 0;
    ssize_t got = 0;
    do
        got = ::read (status[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    release();
    if (got <= 0)
        return true;
    error = "The program " + make_valid_utf8 (program.native()) + " could not be started: " + errno_text (failure);
    return false;
}

} // namespace velmora
