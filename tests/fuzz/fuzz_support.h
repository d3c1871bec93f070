#pragma once

// Shared by the libFuzzer targets: the input as text, and the check that turns a broken
// promise into a finding (libFuzzer keeps the input that aborted the run).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora_fuzz
{

inline std::string_view text_of (const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*> (data), size };
}

/** Ends the run as a finding when the promise does not hold; `what` names the promise. */
inline void require (bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf (stderr, "velmora fuzz finding: %s\n", what);
    std::abort();
}

} // namespace velmora_fuzz
