#pragma once

// How export files are named and described.

#include "core/export/export_settings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora
{

/** The start of every file name of an export, made from the song's path (UTF-8): the file
    name without a ".velmora" and one more extension, characters no file name may hold turned
    into "_", trailing blanks and dots dropped; "song" when nothing is left. */
[[nodiscard]] std::string export_name_start (std::string_view song_path);

/** The chosen kinds, in kind order, each with its path: the folder joined by "/" with the name
    start and the kind's suffix (for MagicQ, "label track" in the name start becomes
    "label-track"). */
[[nodiscard]] std::vector<std::pair<ExportKind, std::filesystem::path>> export_file_names (const ExportSettings& settings);

/** The suffix after the name start, such as " click.wav"; "" outside the eight kinds. */
[[nodiscard]] std::string_view export_kind_suffix (ExportKind kind);

/** The export box's line on a kind; "" outside the eight kinds. */
[[nodiscard]] std::string_view export_kind_description (ExportKind kind);

/** A rate in kHz for titles: "48 kHz", "44.1 kHz", "22.05 kHz". */
[[nodiscard]] std::string khz_text (std::uint32_t rate_hz);

} // namespace velmora
