#pragma once

// The harness's families, by layer: the core's readers, and the application layer's.

#include "tests/growth/growth.h"

#include <vector>

namespace velmora::growth
{

[[nodiscard]] std::vector<Family> core_families();
[[nodiscard]] std::vector<Family> app_families();
[[nodiscard]] std::vector<Family> audio_families();
[[nodiscard]] std::vector<Family> lookup_families();

} // namespace velmora::growth
