#pragma once

// Cross-process locks on files: an exclusive flock on an open descriptor. The kernel drops the
// lock when its holder closes the descriptor or ends in any way (also when it is killed), so a
// lock never outlives its holder; a file left by a killed holder is taken over at once.

#include <filesystem>
#include <optional>
#include <utility>

namespace vm_worker
{

/** A lock held by this process on one lock file. Moving hands the lock over; destroying the
    holder releases it and removes the lock file, unless the file at the path is no longer the
    one it locked (then the path is left alone). */
class HeldLock
{
public:
    HeldLock (HeldLock&& other) noexcept;
    HeldLock& operator= (HeldLock&& other) noexcept;
    HeldLock (const HeldLock&) = delete;
    HeldLock& operator= (const HeldLock&) = delete;
    ~HeldLock();

    /** The lock file's path. */
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    friend std::optional<HeldLock> try_lock_file (const std::filesystem::path& path);

    HeldLock (std::filesystem::path path, int fd) noexcept : path_ (std::move (path)), fd_ (fd) {}
    void release() noexcept;

    std::filesystem::path path_;
    int fd_ = -1;
};

/** Takes the lock file at `path`, creating it when it is not there. Gives nothing only when a
    running process holds the lock (it is released when that process ends); a lock that can never
    be taken is an error rather than an endless "held by another".
    @throws std::runtime_error "The lock file <P> could not be made: " followed by
            "a folder of that name is in its place.", "its folder cannot be written." (no lock
            file there and none may be made), or the system's error text. */
[[nodiscard]] std::optional<HeldLock> try_lock_file (const std::filesystem::path& path);

} // namespace vm_worker
