#pragma once

namespace velmora
{

/** The number of physical processor cores (hyper-threads of one core counted once), or 0 when
    it cannot be found out. Never throws. */
[[nodiscard]] int physical_core_count() noexcept;

} // namespace velmora
