/*
 * Clears abandoned entries out of the cache's "tmp" folder, judging each by its name alone.
 * tmp_entry_origin reads a process id and a time stamp from the name, and clean_cache_tmp removes
 * the entry only when the stamp is old enough and process_alive finds no such process. A name that
 * does not parse protects its entry.
 */
#include "worker/cache/tmp_cleanup.h"

#include "worker/cache/cache_layout.h"
#include "worker/cache/process_checks.h"

#include <charconv>
#include <chrono>
#include <string>
#include <system_error>

namespace vm_worker
{
namespace
{

// 24 h x 3600 s x 1000 ms.
constexpr std::int64_t left_over_age_ms = 86'400'000;

/** A number of plain decimal digits (no sign, no spaces) that fits the type. */
template <typename Number>
std::optional<Number> digits_number (std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // from_chars would accept a leading minus for a signed type, so signs are refused here; this
    // is what keeps time stamps from being negative.
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    Number value {};
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    // Digits alone may still not fit: 4294967296 is out of range for a 32-bit id and gives
    // nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TmpEntryOrigin> tmp_entry_origin (std::string_view name)
{
    constexpr std::string_view stale_prefix = "stale-";
    if (name.size() >= stale_prefix.size() && name.substr (0, stale_prefix.size()) == stale_prefix)
        name.remove_prefix (stale_prefix.size());

    const auto first = name.find ('-');
    if (first == std::string_view::npos)
        return std::nullopt;
    // In "812-1700000000000-ab" the hyphens are at 3 and 17, so the time is the 13 characters from
    // position 4. Whatever follows the second hyphen is not looked at.
    const auto second = name.find ('-', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;

    const auto pid = digits_number<std::uint32_t> (name.substr (0, first));
    const auto time_ms = digits_number<std::int64_t> (name.substr (first + 1, second - first - 1));
    if (! pid || ! time_ms)
        return std::nullopt;
    return TmpEntryOrigin { *pid, *time_ms };
}

void clean_cache_tmp (const std::filesystem::path& cache_root, std::int64_t now_ms)
{
    std::error_code error;
    std::filesystem::directory_iterator entries (cache_tmp_folder (cache_root), error);
    for (; ! error && entries != std::filesystem::directory_iterator(); entries.increment (error))
    {
        const std::filesystem::path path = entries->path();
        const auto origin = tmp_entry_origin (path.filename().native());
        if (! origin)
            continue;
        // The stamp is never negative, so the difference taken below it cannot overflow.
        const bool old = origin->time_ms < now_ms && now_ms - origin->time_ms > left_over_age_ms;
        // Exactly 24 hours is not yet old, nor is a stamp in the future. An id since reused by
        // another process counts as alive, so the entry stays until a later call.
        if (old && ! process_alive (origin->pid))
        {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }
    }
}

void clean_cache_tmp (const std::filesystem::path& cache_root)
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    clean_cache_tmp (cache_root, std::chrono::duration_cast<std::chrono::milliseconds> (since_epoch).count());
}

} // namespace vm_worker
