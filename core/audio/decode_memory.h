#pragma once

// How much memory a decode may count on, so that a song whose header already says it cannot fit
// is refused before a single sample is decoded: a few megabytes of FLAC silence can stand for
// tens of gigabytes of samples.

#include <cstddef>
#include <cstdint>

namespace velmora
{

/** The bytes a decode can count on: `shared` is what the machine has left, which every process
    decoding at once shares (its memory, what the system has available now, the control group's
    limit less its use); `own` what this process's own limits leave it (address space and data
    less what it already takes), which no other process takes from. Each is the largest count
    when it cannot be read. */
struct MemoryRoom
{
    std::uint64_t shared = UINT64_MAX;
    std::uint64_t own = UINT64_MAX;
};

[[nodiscard]] MemoryRoom memory_room_to_decode() noexcept;

/** The bytes this process can still be given: the least of the machine's memory, what the
    system has available now (memory it can free and free swap), the address-space and data
    limits less what the process already takes, and its control group's limit less its use.
    The largest count when none of them can be read. */
[[nodiscard]] std::uint64_t memory_available_to_decode() noexcept;

/** What one decode may keep of a song, charged as it is taken. It is measured when the decode
    starts: the machine's memory available then shared evenly among the decodes that run at
    once, within the process's own limits taken whole (memory_room_to_decode), so that a song is
    weighed by its length alone, two processes decoding the same song cannot each count on all
    of the machine's memory, and a song that fits in each process's own limit is not refused. */
class DecodeAllowance
{
public:
    /** `decodes_at_once`: how many decodes, in this process and others, share the memory (at
        least 1). Unlimited until measured. */
    explicit DecodeAllowance (unsigned decodes_at_once = 1) noexcept;

    /** Takes the allowance from the memory available now; what was charged stays charged. */
    void measure() noexcept;

    /** Whether `count` more items of `width` bytes each would fit beside what is charged. */
    [[nodiscard]] bool fits (std::uint64_t count, std::size_t width) const noexcept;

    /** The bytes still free beneath the allowance. */
    [[nodiscard]] std::uint64_t room() const noexcept;

    /** Counts `count` items of `width` bytes more as kept. @throws std::bad_alloc, before
        anything is counted, when they go past the allowance. */
    void charge (std::uint64_t count, std::size_t width);

    /** Counts bytes charged before as given back. */
    void release (std::uint64_t count, std::size_t width) noexcept;

private:
    unsigned share = 1;
    std::uint64_t limit;
    std::uint64_t charged = 0;
};

} // namespace velmora
