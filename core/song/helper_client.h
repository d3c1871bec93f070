#pragma once

// The song job's side of a run of the analysis helper program: what a run gives back, the
// state kept while its event lines are read, and the texts and files around it.

#include "core/json/json.h"
#include "core/song/open_error.h"
#include "core/song/open_options.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora
{

/** The outcome of one successful helper run, from its done event. */
struct HelperResult
{
    std::filesystem::path cache_dir;   ///< the analysis folder ("cacheDir")
    bool published = true;             ///< "published"; true when absent or not true/false
    bool from_cache = false;           ///< "fromCache"; false when absent or not true/false
    std::string file_sha;              ///< "fileSha" when it is a text, else empty
    std::optional<std::filesystem::path> vocals_dir; ///< "vocals"."cacheDir"
    bool vocals_published = true;      ///< "vocals"."published" when vocals_dir is set
    std::string vocals_missing;        ///< "vocals"."missing" when there is no vocals folder
};

/** What one run has heard so far: a later done or error event replaces an earlier one. */
struct HelperEvents
{
    ProgressFn progress;
    std::optional<Json> done;
    std::optional<std::pair<std::string, std::string>> error; ///< code and message
};

/** The user text of a helper stage code; an unknown code (the empty one included) as it is. */
[[nodiscard]] std::string helper_stage_text (std::string_view code);

/** The user sentence of a helper error code, then one space and the message when it has one. */
[[nodiscard]] std::string helper_error_text (std::string_view code, std::string_view message);

/** The "E_DECODE" error for an audio file: "The audio file could not be read. " + path + detail. */
[[nodiscard]] OpenError audio_read_error (const std::filesystem::path& path, std::string_view detail);

/** The SHA-256 of the file's bytes, 64 lower-case hexadecimal digits, read 1 MiB at a time.
    `cancelled`, when given, is read before every piece.
    @throws OpenError made by audio_read_error, OpenCancelled when cancelled was found set. */
[[nodiscard]] std::string file_sha256 (const std::filesystem::path& path, const std::atomic<bool>* cancelled = nullptr);

/** Removes every entry of <cache_root>/tmp whose name begins with the process id and "-", with
    everything in it. Never fails: what cannot be removed stays. */
void remove_helper_leftovers (const std::filesystem::path& cache_root, std::uint32_t pid) noexcept;

/** The helper threads to ask for: threads when 1 or more, else half the physical cores (0 when
    unknown), at least 1 and at most 4. */
[[nodiscard]] std::int32_t helper_thread_count (std::int32_t threads, int physical_cores) noexcept;

/** The request object of an analysis, its members in the order the helper protocol lists them.
    The audio path must be UTF-8. */
[[nodiscard]] Json helper_request (const std::filesystem::path& audioPath, const OpenOptions& options,
                                   const std::string& fileSha);

} // namespace velmora
