#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vm_worker
{

/** Who made an entry of the cache's "tmp" folder and when, read from its name. */
struct TmpEntryOrigin
{
    std::uint32_t pid = 0;
    std::int64_t time_ms = 0;        // milliseconds since 1970-01-01 00:00 UTC
};

/** The origin in an entry name of the form "<pid>-<ms>-<rest>" or "stale-<pid>-<ms>-<rest>",
    both numbers plain decimal digits, the id fitting 32 unsigned bits and the time 63 bits.
    Nothing for any other name. */
[[nodiscard]] std::optional<TmpEntryOrigin> tmp_entry_origin (std::string_view name);

/** Removes, with everything in them, the entries of the cache's "tmp" folder whose names carry
    an origin older than 24 hours (more than 86,400,000 ms before `now_ms`) from a process that
    no longer runs. Entries with other names are kept. Stops quietly when the folder cannot be
    listed; failures to remove are ignored. */
void clean_cache_tmp (const std::filesystem::path& cache_root, std::int64_t now_ms);

/** clean_cache_tmp at the current time of the system clock. */
void clean_cache_tmp (const std::filesystem::path& cache_root);

} // namespace vm_worker
