#include "core/analysis/analysis_folder.h"

#include "core/files/files.h"
#include "core/platform/paths.h"

#include <cmath>
#include <stdexcept>
#include <system_error>

namespace velmora
{

namespace
{
    /** The listed size as a byte count: whole numbers as they stand, fractions cut towards zero;
        nothing for a value no file can have, so no conversion is ever out of range. */
    std::optional<std::uint64_t> listed_size (const nlohmann::json& size)
    {
        if (size.is_number_unsigned())
            return size.get<std::uint64_t>();
        if (size.is_number_integer())
            return std::nullopt;
        if (size.is_number_float())
        {
            const double value = std::trunc (size.get<double>());
            if (! (value >= 0.0 && value < 18446744073709551616.0))
                return std::nullopt;
            return static_cast<std::uint64_t> (value);
        }
        return std::nullopt;
    }

    bool listed_files_match (const std::filesystem::path& folder, const nlohmann::json& files)
    {
        for (const auto& [name, entry] : files.items())
        {
            if (! entry.is_object())
                return false;
            const auto size_entry = entry.find ("size");
            if (size_entry == entry.end())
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

std::optional<nlohmann::json> read_analysis_manifest (const std::filesystem::path& folder, bool require_key) noexcept
{
    try
    {
        const auto place = long_path (folder, 30);
        const auto bytes = read_file (place / "manifest.json");

        auto manifest = nlohmann::json::parse (bytes.begin(), bytes.end(), nullptr, false, false);
        if (manifest.is_discarded() || ! manifest.is_object())
            return std::nullopt;

        if (require_key)
        {
            const auto key = manifest.find ("analysisKey");
            if (key == manifest.end() || ! key->is_string() || key->get_ref<const std::string&>() != folder_name (folder))
                return std::nullopt;
        }

        const auto files = manifest.find ("files");
        if (files == manifest.end() || ! files->is_object() || ! listed_files_match (place, *files))
            return std::nullopt;

        return manifest;
    }
    catch (...)
    {
        // Every failure, a missing file as much as a lack of memory, means "no usable analysis".
        return std::nullopt;
    }
}

} // namespace velmora
