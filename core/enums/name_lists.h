#pragma once

// The fixed lists of texts that the document's enumerated fields may hold. The fields stay text
// in memory and in the file; a reader checks a field against its list, exactly, and a refusal
// names the list's texts in list order.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace velmora
{

/** One list of allowed texts, in its fixed order. */
using NameList = std::span<const std::string_view>;

// constexpr, so every list is ready before any dynamic initialiser of another file reads it.

/** Each entry of a bar's "flags" list. */
inline constexpr std::array<std::string_view, 5> bar_flag_names {
    "forced-remainder", "regridded", "relevelled", "count-edited", "free-time"
};
/** Each entry of a beat's "flags" list. */
inline constexpr std::array<std::string_view, 3> beat_flag_names { "bridged", "snapped", "segment-start" };
/** A beat's "src". */
inline constexpr std::array<std::string_view, 3> beat_source_names { "model", "fill", "user" };
/** A constraint's "kind". */
inline constexpr std::array<std::string_view, 8> constraint_kind_names {
    "PinBeat", "ForbidBeat", "PinDownbeat", "NotDownbeat", "ForceMeter", "TempoRange", "Lock", "TempoFix"
};
/** A constraint's "origin". */
inline constexpr std::array<std::string_view, 2> constraint_origin_names { "user", "engine" };
/** A constraint's "status". */
inline constexpr std::array<std::string_view, 3> constraint_status_names { "ok", "orphan", "relaxed" };
/** The "step" that an engine constraint names as the step that wrote it. */
inline constexpr std::array<std::string_view, 1> engine_step_names { "relevel" };
/** A cue's "src". */
inline constexpr std::array<std::string_view, 6> cue_source_names {
    "user", "hits", "bars", "sections", "similar", "suggested"
};
/** A bar's "meterSrc". */
inline constexpr std::array<std::string_view, 3> meter_source_names { "model", "engine", "user" };
/** "partial" of a bar and of a lock bar. */
inline constexpr std::array<std::string_view, 3> partial_bar_names { "none", "pickup", "final" };
/** A section's "src". */
inline constexpr std::array<std::string_view, 2> section_source_names { "engine", "user" };
/** A bar's "sigConf". */
inline constexpr std::array<std::string_view, 2> signature_confidence_names { "high", "low" };
/** "subdiv" of a bar, of a lock bar and of a constraint. */
inline constexpr std::array<std::string_view, 3> subdivision_names { "binary", "ternary", "swung" };
/** The tempo's "modeSrc". */
inline constexpr std::array<std::string_view, 2> tempo_mode_source_names { "auto", "user" };
/** The tempo's "mode". */
inline constexpr std::array<std::string_view, 3> tempo_mode_names { "fixed", "sections", "follow" };

/** Whether text equals one entry of names byte for byte: no case folding, no trimming, no
    prefix matching. */
[[nodiscard]] bool is_one_of (NameList names, std::string_view text) noexcept;

/** The entries of names in list order, separated by ", ", without quotes and without a final
    "or", for refusal messages: "binary, ternary, swung". */
[[nodiscard]] std::string join_names (NameList names);

} // namespace velmora
