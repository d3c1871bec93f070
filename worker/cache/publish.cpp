#include "worker/cache/publish.h"

#include "core/analysis/analysis_folder.h"
#include "worker/cache/cache_layout.h"
#include "worker/cache/usable_checks.h"

#include <array>
#include <chrono>
#include <system_error>
#include <thread>

namespace vm_worker
{
namespace
{

// Renames of folders can be refused for a while (a reader holding a file open elsewhere, a
// racing publisher); about 3.15 s of waiting in all before the result is left where it is.
constexpr std::array<int, 7> publish_delays_ms { 0, 50, 100, 200, 400, 800, 1600 };

void remove_quietly (const std::filesystem::path& folder) noexcept
{
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

bool has_entry (const std::filesystem::path& path) noexcept
{
    std::error_code ignored;
    return std::filesystem::exists (std::filesystem::symlink_status (path, ignored));
}

bool target_usable (const std::filesystem::path& target, const UsableCheck& usable)
{
    return usable (read_cached_manifest (target));
}

} // namespace

std::filesystem::path publish_result (const std::filesystem::path& staging,
                                      const std::filesystem::path& target,
                                      const UsableCheck& usable)
{
    std::filesystem::create_directories (target.parent_path());

    for (const int delay_ms : publish_delays_ms)
    {
        if (delay_ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (delay_ms));

        std::optional<std::filesystem::path> stale;
        if (has_entry (target))
        {
            if (target_usable (target, usable))
            {
                remove_quietly (staging);
                return target;
            }
            stale = staging.parent_path() / ("stale-" + unique_entry_name());
            std::error_code moved;
            std::filesystem::rename (target, *stale, moved);
            if (moved)
                continue;
        }

        std::error_code renamed;
        std::filesystem::rename (staging, target, renamed);
        if (! renamed)
        {
            // Only what looks like a result folder is removed, a damaged one too (it was
            // replaced for being unusable); anything else waits for clean-up.
            std::error_code ignored;
            if (stale && std::filesystem::is_regular_file (*stale / "manifest.json", ignored))
                remove_quietly (*stale);
            return target;
        }
    }

    if (target_usable (target, usable))
    {
        remove_quietly (staging);
        return target;
    }
    return staging;
}

} // namespace vm_worker
