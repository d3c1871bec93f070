#include "core/platform/child_process.h"

#include "core/platform/argument_vector.h"
#include "core/platform/error_codes.h"
#include "core/platform/text_conversion.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora
{
namespace
{

std::string errno_text (int value)
{
    return windows_error_text (std::error_code (value, std::system_category()));
}

// A child that has died closes its end of the input pipe; writing the request into it must
// fail with EPIPE rather than end this process. A handler the program set up itself is kept.
void ignore_broken_pipes() noexcept
{
    static std::once_flag once;
    std::call_once (once, [] {
        struct sigaction current {};
        if (::sigaction (SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal (SIGPIPE, SIG_IGN);
    });
}

// Messages must not fail on a file name that is not UTF-8, so its odd bytes become "?".
std::string lenient_utf8 (const std::filesystem::path& path)
{
    try
    {
        return to_utf8 (path);
    }
    catch (const std::system_error&)
    {
        std::string text = path.native();
        for (char& c : text)
            if (static_cast<unsigned char> (c) >= 0x80u)
                c = '?';
        return text;
    }
}

void close_fd (int& fd) noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

// Moves a descriptor above the three standard ones, so that wiring the child's 0, 1 and 2 can
// never overwrite another of the descriptors being wired (a parent started with a closed
// standard stream gets them back from pipe2 or open).
bool lift_above_standard (int& fd) noexcept
{
    if (fd > 2)
        return true;
    const int moved = ::fcntl (fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    ::close (fd);
    fd = moved;
    return true;
}

bool make_pipe (int (&ends)[2]) noexcept
{
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return false;
    return lift_above_standard (ends[0]) && lift_above_standard (ends[1]);
}

// Everything made before the child exists, released on every path.
struct Preparation
{
    int input[2] = { -1, -1 };
    int output[2] = { -1, -1 };
    int null_device = -1;
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    bool actions_made = false;
    bool attributes_made = false;

    ~Preparation()
    {
        if (actions_made)
            posix_spawn_file_actions_destroy (&actions);
        if (attributes_made)
            posix_spawnattr_destroy (&attributes);
        for (int* fd : { &input[0], &input[1], &output[0], &output[1], &null_device })
            close_fd (*fd);
    }
};

// posix_spawn reports failures as a returned error number, not through errno.
int prepare (Preparation& p) noexcept
{
    if (const int rc = posix_spawn_file_actions_init (&p.actions))
        return rc;
    p.actions_made = true;
    if (const int rc = posix_spawnattr_init (&p.attributes))
        return rc;
    p.attributes_made = true;

    // Exactly standard input, output and error reach the child; closefrom also drops any
    // descriptor some other part of the program opened without close-on-exec.
    int rc = posix_spawn_file_actions_adddup2 (&p.actions, p.input[0], STDIN_FILENO);
    if (rc == 0)
        rc = posix_spawn_file_actions_adddup2 (&p.actions, p.output[1], STDOUT_FILENO);
    if (rc == 0)
        rc = posix_spawn_file_actions_adddup2 (&p.actions, p.null_device, STDERR_FILENO);
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np (&p.actions, STDERR_FILENO + 1);
    if (rc != 0)
        return rc;

    // The child starts with no blocked signals and with SIGPIPE at its default, whatever this
    // process or the calling thread has set.
    sigset_t none;
    sigemptyset (&none);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    rc = posix_spawnattr_setflags (&p.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask (&p.attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault (&p.attributes, &defaults);
    return rc;
}

bool write_all (int fd, std::string_view bytes, int& error) noexcept
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        done += static_cast<std::size_t> (n);
    }
    return true;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start (const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments,
                                                   std::string_view request,
                                                   std::string& error)
{
    ignore_broken_pipes();
    Preparation p;

    if (! make_pipe (p.input) || ! make_pipe (p.output))
    {
        error = "The pipes to the program could not be made: " + errno_text (errno);
        return nullptr;
    }

    p.null_device = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    if (p.null_device < 0 || ! lift_above_standard (p.null_device))
    {
        error = "The null device could not be opened: " + errno_text (errno);
        return nullptr;
    }

    if (const int rc = prepare (p))
    {
        error = "The program could not be prepared: " + errno_text (rc);
        return nullptr;
    }

    const auto argv = argument_vector (program, arguments);

    // Made before the child exists, so that running out of memory cannot leave it unowned.
    std::unique_ptr<ChildProcess> child (new ChildProcess());

    pid_t pid = -1;
    if (const int rc = ::posix_spawn (&pid, program.c_str(), &p.actions, &p.attributes, argv.data(), environ))
    {
        error = "The program " + lenient_utf8 (program) + " could not be started: " + errno_text (rc);
        return nullptr;
    }

    // The child holds its own copies now. Ours must go before the request is written: a read
    // end left open here would keep a dead child's pipe alive and the write would block.
    close_fd (p.input[0]);
    close_fd (p.output[1]);
    close_fd (p.null_device);

    child->pid_ = pid;
    child->input_ = p.input[1];
    child->output_ = p.output[0];
    p.input[1] = -1;
    p.output[0] = -1;
    // A process descriptor lets wait sleep until the child ends instead of polling; kernels
    // without one fall back to polling. It is close-on-exec by definition.
    child->pid_fd_ = static_cast<int> (::syscall (SYS_pidfd_open, pid, 0));

    int write_error = 0;
    if (! write_all (child->input_, request, write_error))
    {
        error = "The request could not be handed to the program: " + errno_text (write_error);
        child->terminate();
        child.reset();
        return nullptr;
    }
    return child;
}

ChildProcess::~ChildProcess()
{
    close();
}

void ChildProcess::close() noexcept
{
    close_fd (input_);
    if (pid_ > 0 && ! wait (0))
    {
        terminate();
        (void) wait (5000);
    }
    close_fd (output_);
    close_fd (pid_fd_);
}

std::ptrdiff_t ChildProcess::read (void* buffer, std::size_t size) noexcept
{
    for (;;)
    {
        const ssize_t n = ::read (output_, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

std::optional<std::uint32_t> ChildProcess::wait (int timeout_ms) noexcept
{
    {
        const std::lock_guard<std::mutex> guard (state_lock_);
        if (reaped_)
            return exit_code_;
    }

    // WNOWAIT looks without reaping: the pid stays ours until reap, so terminate can never
    // signal a stranger that inherited it.
    const auto has_ended = [this] (int flags) -> int {
        siginfo_t info {};
        for (;;)
        {
            if (::waitid (P_PID, static_cast<id_t> (pid_), &info, WEXITED | WNOWAIT | flags) == 0)
                return info.si_pid != 0 ? 1 : 0;
            if (errno != EINTR)
                return -1;
        }
    };

    int ended = has_ended (WNOHANG);
    if (ended == 0 && timeout_ms != 0)
    {
        if (timeout_ms < 0)
            ended = has_ended (0);
        else
        {
            using clock = std::chrono::steady_clock;
            const auto deadline = clock::now() + std::chrono::milliseconds (timeout_ms);
            auto step = std::chrono::milliseconds (1);
            while (ended == 0)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - clock::now());
                if (left.count() <= 0)
                    break;
                if (pid_fd_ >= 0)
                {
                    pollfd watch { pid_fd_, POLLIN, 0 };
                    if (::poll (&watch, 1, static_cast<int> (left.count()) + 1) < 0 && errno != EINTR)
                        return std::nullopt;
                }
                else
                {
                    ::usleep (static_cast<useconds_t> (std::min (step, left).count() * 1000));
                    step = std::min (step * 2, std::chrono::milliseconds (20));
                }
                ended = has_ended (WNOHANG);
            }
        }
    }
    if (ended != 1 || ! reap())
        return std::nullopt;

    const std::lock_guard<std::mutex> guard (state_lock_);
    return exit_code_;
}

bool ChildProcess::wait_until_ended() noexcept
{
    {
        const std::lock_guard<std::mutex> guard (state_lock_);
        if (reaped_)
            return true;
    }
    siginfo_t info {};
    for (;;)
    {
        if (::waitid (P_PID, static_cast<id_t> (pid_), &info, WEXITED | WNOWAIT) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool ChildProcess::reap() noexcept
{
    const std::lock_guard<std::mutex> guard (state_lock_);
    if (reaped_)
        return true;
    int status = 0;
    pid_t r = -1;
    do
        r = ::waitpid (pid_, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r != pid_)
        return false;

    reaped_ = true;
    if (WIFEXITED (status))
        exit_code_ = static_cast<std::uint32_t> (WEXITSTATUS (status));
    else if (WIFSIGNALED (status))
        exit_code_ = killed_by_us_ && WTERMSIG (status) == SIGKILL
                         ? terminated_exit_code
                         : static_cast<std::uint32_t> (128 + WTERMSIG (status));
    return true;
}

bool ChildProcess::terminate() noexcept
{
    const std::lock_guard<std::mutex> guard (state_lock_);
    if (reaped_ || pid_ <= 0)
        return false;
    if (::kill (pid_, SIGKILL) != 0)
        return false;
    killed_by_us_ = true;
    return true;
}

} // namespace velmora
