#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** A started child program whose standard input and output are pipes to the caller and whose
    standard error goes to /dev/null; it inherits no other descriptor. The owner serialises
    start, read, wait and destruction; `terminate` may run on another thread meanwhile.
    Destroying the object closes the child's input and, if the child still runs, kills it and
    waits for it at most 5000 ms. */
class ChildProcess
{
public:
    /** The exit code reported for a child ended by `terminate` or by destruction. */
    static constexpr std::uint32_t terminated_exit_code = 1;

    /** Starts `program` (used as given, no search) with `arguments` and writes `request` to its
        standard input, which stays open. On failure returns an empty pointer and stores one of
        these in `error`, each followed by ": " and the error text:
        "The pipes to the program could not be made", "The null device could not be opened",
        "The program could not be prepared", "The program <path> could not be started";
        or "The request could not be handed to the program: " and the error text.
        Throws only for lack of memory. */
    [[nodiscard]] static std::unique_ptr<ChildProcess> start (const std::filesystem::path& program,
                                                              const std::vector<std::string>& arguments,
                                                              std::string_view request,
                                                              std::string& error);

    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    /** The child's process id. */
    [[nodiscard]] std::uint32_t pid() const noexcept { return pid_; }

    /** Reads what the child wrote to its standard output, blocking until there is something or
        the output ends. Returns the count read (above 0), 0 when the output has ended, or -1 on
        any other read error. */
    [[nodiscard]] std::ptrdiff_t read (void* buffer, std::size_t size) noexcept;

    /** Waits up to `timeout_ms` milliseconds (negative: without limit) for the child to end.
        Returns its exit code, or nothing when it still runs or the wait failed. A child ended
        by a signal gives `terminated_exit_code` when the signal was ours, else 128 + signal. */
    [[nodiscard]] std::optional<std::uint32_t> wait (int timeout_ms) noexcept;

    /** Waits without limit until the child has ended, leaving it unreaped, so that its process
        id stays taken (and cannot pass to another program) until `wait` or destruction reaps
        it. Returns false when the wait failed. */
    [[nodiscard]] bool wait_until_ended() noexcept;

    /** Ends the child at once (SIGKILL); its exit code becomes `terminated_exit_code`. Returns
        whether the system accepted the request. Safe while another thread is in read or wait;
        a blocked read then returns 0. */
    bool terminate() noexcept;

private:
    ChildProcess() = default;

    void close() noexcept;
    bool reap() noexcept;

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int pid_fd_ = -1;

    // Guards the reaping and the killing: once a child is reaped its pid may be reused, so a
    // kill must never race with the reap.
    std::mutex state_lock_;
    bool reaped_ = false;
    bool killed_by_us_ = false;
    std::uint32_t exit_code_ = 0;
};

} // namespace velmora
