#pragma once

// The harness's families, by layer: the core's readers, the application layer's, and the
// editor in its window.

#include "tests/growth/growth.h"

#include <vector>

namespace velmora::growth
{

/** The most a user's map holds: the bars of a twelve-hour song at 180 beats a minute in 4/4,
    a marker for each line of the longest script, the sections and the hit lanes of the
    largest maps users were seen to make. */
inline constexpr std::size_t bars_cap = 32768;
inline constexpr std::size_t markers_cap = 80000;
inline constexpr std::size_t sections_cap = 65536;
inline constexpr std::size_t lanes_cap = 100000;

[[nodiscard]] std::vector<Family> core_families();
[[nodiscard]] std::vector<Family> app_families();
[[nodiscard]] std::vector<Family> audio_families();
[[nodiscard]] std::vector<Family> lookup_families();
[[nodiscard]] std::vector<Family> editor_families();

} // namespace velmora::growth
