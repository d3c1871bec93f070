#pragma once

// How much memory a decode may count on, so that a song whose header already says it cannot fit
// is refused before a single sample is decoded: a few megabytes of FLAC silence can stand for
// tens of gigabytes of samples.

#include <cstddef>
#include <cstdint>

namespace velmora
{

/** The bytes this process can still be given: the least of the machine's memory, what the
    system has available now (memory it can free and free swap), the address-space and data
    limits less what the process already takes, and its control group's limit less its use.
    The largest count when none of them can be read. */
[[nodiscard]] std::uint64_t memory_available_to_decode() noexcept;

/** What one decode may keep of a song, charged as it is taken. It is measured when the decode
    starts: the memory available then (memory_available_to_decode), shared evenly among the
    decodes that run at once, so that a song is weighed by its length alone and two processes
    decoding the same song cannot each count on all of the memory. */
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
