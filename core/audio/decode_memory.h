#pragma once

// How much memory a decode may count on, so that a song whose header already says it cannot fit
// is refused before a single sample is decoded: a few megabytes of FLAC silence can stand for
// tens of gigabytes of samples.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora
{

/** The bytes this process can still be given: the least of the machine's memory, what the
    system has available now (memory it can free and free swap), the address-space and data
    limits less what the process already takes, and its control group's limit less its use.
    The largest count when none of them can be read. */
[[nodiscard]] std::uint64_t memory_available_to_decode() noexcept;

/** AudioError name + " is too large to decode in the memory available." when `samples` kept at
    `bytes_per_sample` bytes each would take more than memory_available_to_decode. */
void refuse_if_too_large (std::uint64_t samples, std::size_t bytes_per_sample, std::string_view name);

} // namespace velmora
