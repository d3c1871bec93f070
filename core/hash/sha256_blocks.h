#pragma once

// Internal to the hash area: the SHA-256 block compression in its portable form and in the
// form using the x86 SHA instructions, exposed so the tests can hold the two against each
// other. Callers outside core/hash use Sha256 instead.

#include <cstddef>
#include <cstdint>

namespace velmora
{

/** Compresses count whole 64-byte blocks at data into state (the eight hash words, a first),
    in plain C++. data needs no alignment; count may be 0. Never throws. */
void sha256_blocks_portable (std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;

/** Whether this processor has the SHA and SSE4.1 instructions that
    sha256_blocks_accelerated needs. Decided once, on the first call. */
[[nodiscard]] bool sha256_blocks_accelerated_available() noexcept;

/** The same as sha256_blocks_portable, using the x86 SHA instructions. Only to be called when
    sha256_blocks_accelerated_available() is true (the instructions fault otherwise); in a
    build for a processor family without them it is the portable form. Never throws. */
void sha256_blocks_accelerated (std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;

/** Compresses with the fastest form this processor supports; the result is the same as
    sha256_blocks_portable. Never throws. */
void sha256_blocks (std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept;

} // namespace velmora
