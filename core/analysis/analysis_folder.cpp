#include "core/analysis/analysis_folder.h"

#include "core/beatmap/evidence.h"
#include "core/files/files.h"
#include "core/npy/npy_array.h"
#include "core/platform/paths.h"
#include "core/text/utf8.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace velmora
{

namespace
{
    /** The listed size as a byte count: whole numbers as they stand, fractions cut towards zero;
        nothing for a value no file can have, so no conversion is ever out of range. */
    std::optional<std::uint64_t> listed_size (const Json& size)
    {
        switch (size.kind())
        {
            case Json::Kind::whole:
                if (size.as_int() < 0)
                    return std::nullopt;
                return static_cast<std::uint64_t> (size.as_int());
            case Json::Kind::big_whole:
            {
                const auto& digits = size.as_big_integer();
                std::uint64_t value = 0;
                const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), value);
                if (error != std::errc() || end != digits.data() + digits.size())
                    return std::nullopt;
                return value;
            }
            case Json::Kind::fraction:
            {
                const double value = std::trunc (size.as_double());
                if (! (value >= 0.0 && value < 18446744073709551616.0))
                    return std::nullopt;
                return static_cast<std::uint64_t> (value);
            }
            default:
                return std::nullopt;
        }
    }

    bool listed_files_match (const std::filesystem::path& folder, const Json& files)
    {
        for (const auto& [name, entry] : files.as_object())
        {
            const Json* size_entry = entry.find ("size");
            if (entry.kind() != Json::Kind::object || size_entry == nullptr)
                return false;
            const auto expected = listed_size (*size_entry);
            if (! expected)
                return false;
            std::error_code error;
            const auto actual = std::filesystem::file_size (folder / std::filesystem::path (name), error);
            if (error || actual != *expected)
                return false;
        }
        return true;
    }

    /** The folder's own name, also when the path was given with a trailing separator. */
    std::string folder_name (const std::filesystem::path& folder)
    {
        return (folder.has_filename() ? folder.filename() : folder.parent_path().filename()).string();
    }

    /** A manifest member that is a whole number of at least 0, or nothing when it is absent;
        false when it is there and is anything else. */
    bool whole_member (const Json& manifest, std::string_view key, std::optional<std::uint64_t>& value)
    {
        const Json* member = manifest.find (key);
        if (member == nullptr)
            return true;
        if (member->kind() != Json::Kind::whole || member->as_int() < 0)
            return false;
        value = static_cast<std::uint64_t> (member->as_int());
        return true;
    }

    /** Whether every array of a result that the manifest lists holds what the manifest says:
        its header's count that of the manifest's member, which in turn a song of the manifest's
        length (at most the longest song a map's evidence admits) may have, and its data within
        the file. Only headers are read, so an array no song could have is refused before any
        of it is. */
    bool arrays_agree (const std::filesystem::path& place, const Json& manifest, const Json& files)
    {
        // The song's length bounds the arrays when the manifest gives one that a map admits;
        // whether the field itself is sound is for its own reader to say.
        double song_seconds = evidence_longest_song_seconds;
        if (const Json* duration = manifest.find ("durationSec");
            duration != nullptr && (duration->kind() == Json::Kind::whole || duration->kind() == Json::Kind::fraction))
        {
            bool lost = false;
            const double seconds = duration->as_number (lost);
            if (seconds > evidence_longest_song_seconds)
                return false;
            if (seconds >= 0.0)
                song_seconds = seconds;
        }
        std::optional<std::uint64_t> frames;
        std::optional<std::uint64_t> onset_frames;
        if (! whole_member (manifest, "nFrames", frames) || ! whole_member (manifest, "onsetFrames", onset_frames))
            return false;

        struct Array
        {
            const char* file;
            double rate_hz;                      ///< elements (rows) a second of song
            const std::optional<std::uint64_t>* count; ///< the manifest's count of them, if any
            std::uint64_t columns;               ///< 0: a list; else the width of each row
        };
        const Array arrays[] = {
            { "beat_logits.npy", 50.0, &frames, 0 },
            { "downbeat_logits.npy", 50.0, &frames, 0 },
            { "onset.npy", 22050.0 / 64.0, &onset_frames, 0 },
            { "onset_low.npy", 22050.0 / 64.0, &onset_frames, 0 },
            { "mel_bands.npy", 50.0, nullptr, 32 },
            { "singing.npy", evidence_most_frames_per_second, &frames, 0 },
        };
        // A frame at both ends of the song, and the resampled length rounded, as a map's
        // evidence allows.
        constexpr double spare = 4.0;
        for (const auto& array : arrays)
        {
            const Json* entry = files.find (array.file);
            if (entry == nullptr)
                continue;
            const auto most = static_cast<std::uint64_t> (std::ceil (song_seconds * array.rate_hz) + spare);
            if (array.count != nullptr && *array.count && **array.count > most)
                return false;
            const auto layout = read_npy_layout (place / array.file);
            const auto rows = array.columns == 0 ? layout.count : (layout.shape.empty() ? 0 : layout.shape.front());
            if (array.columns != 0 && (layout.shape.size() != 2 || layout.shape[1] != array.columns))
                return false;
            if (rows > most || (array.count != nullptr && *array.count && rows != **array.count))
                return false;
            const auto size = listed_size (*entry->find ("size"));
            if (! size || layout.data_start + layout.data_size > *size)
                return false;
        }
        return true;
    }
} // namespace

std::string frontend_version (std::int32_t views)
{
    if (views == 1)
        return "cfe2";
    if (views == 3)
        return "cfe3";
    throw std::invalid_argument ("An analysis has 1 or 3 views, not " + std::to_string (views) + ".");
}

std::string analysis_key (std::string_view model_sha256, std::int32_t views)
{
    return frontend_version (views) + "-cft5-" + std::string (model_sha256.substr (0, 8));
}

std::filesystem::path analysis_folder (const std::filesystem::path& cache_root, std::string_view pcm_sha, std::string_view key)
{
    return cache_root / ("pcm-" + std::string (pcm_sha)) / std::string (key);
}

std::optional<Json> read_analysis_manifest (const std::filesystem::path& folder, bool require_key, ReadBudget& budget,
                                            bool* not_utf8) noexcept
{
    try
    {
        const auto place = long_path (folder, 30);
        // No larger than the budget could hold as a tree, so a huge file is never read.
        auto read = read_regular_file (place / "manifest.json", static_cast<std::size_t> (budget.left()));
        if (read.outcome != RegularFileRead::Outcome::read)
            return std::nullopt;
        const std::string_view text (reinterpret_cast<const char*> (read.bytes.data()), read.bytes.size());
        if (! is_valid_utf8 (text))
        {
            if (not_utf8 != nullptr)
                *not_utf8 = true;
            return std::nullopt;
        }

        auto manifest = Json::parse (text, 65, budget);
        if (manifest.kind() != Json::Kind::object)
            return std::nullopt;

        if (require_key)
        {
            const Json* key = manifest.find ("analysisKey");
            if (key == nullptr || key->kind() != Json::Kind::text || key->as_text() != folder_name (folder))
                return std::nullopt;
        }

        const Json* files = manifest.find ("files");
        if (files == nullptr || files->kind() != Json::Kind::object || ! listed_files_match (place, *files)
            || ! arrays_agree (place, manifest, *files))
            return std::nullopt;

        return manifest;
    }
    catch (...)
    {
        // Every failure, a missing file as much as a lack of memory or a text past the budget,
        // means "no usable analysis".
        return std::nullopt;
    }
}

std::optional<Json> read_analysis_manifest (const std::filesystem::path& folder, bool require_key) noexcept
{
    ReadBudget budget (analysis_read_budget);
    return read_analysis_manifest (folder, require_key, budget);
}

} // namespace velmora
