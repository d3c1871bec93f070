#pragma once

// The export's choices: which of the eight kinds of file to write, and how.

#include "core/export/click_track.h"
#include "core/export/midi_profile.h"
#include "core/time/timecode.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora
{

/** The kinds of export file, in the order of a plan and of the files written. */
enum class ExportKind : std::int32_t
{
    markers = 0,
    cue_list = 1,
    magicq = 2,
    bars = 3,
    hits = 4,
    tempo_map = 5,
    timecode = 6,
    click = 7,
};

inline constexpr int export_kind_count = 8;

/** ExportSettings::markersFormat */
inline constexpr int markers_format_reaper = 0;
inline constexpr int markers_format_cue_list = 1;
inline constexpr int markers_format_magicq = 2;

/** ExportSettings::markerNumbers */
inline constexpr int marker_numbers_own = 0;
inline constexpr int marker_numbers_time = 1;

/** A copyable record of one export's choices; the processor keeps one under the settings keys
    and completes a copy (sensitivity, timecode, name start, folder) for each export. */
struct ExportSettings
{
    bool markers = true;
    int markersFormat = markers_format_reaper;  ///< 0 REAPER, 1 cue list, 2 MagicQ
    bool sectionsWithMarkers = false;
    int markerNumbers = marker_numbers_own;     ///< 0 own, 1 in time order
    bool bars = false;
    bool hits = false;
    double hitSensitivity = 0.5;                ///< 0..1
    bool midi = false;
    bool markersInMidi = true;
    MidiProfile midiProfile = MidiProfile::reaper;
    bool ltc = false;
    double ltcPreroll = 0.0;                    ///< seconds
    std::uint32_t ltcRate = 48000;              ///< Hz
    std::uint16_t ltcBits = 16;
    double ltcLevel = -18.0;                    ///< dBFS
    bool ltcStereo = false;
    bool click = false;
    double clickBeat = 0.8;
    double clickBar = 1.0;
    bool clickMarkers = true;
    double clickMarker = 1.0;
    bool clickWithSong = false;
    double clickSong = 0.7;
    std::uint32_t clickRate = 48000;            ///< Hz
    std::uint16_t clickBits = 16;
    std::optional<double> projectOffset;        ///< seconds; absent: the map's own
    TimecodeSettings timecode { 4, 0.0, timecode_rounding_nearest }; ///< 30 fps
    char separator = ',';
    bool decimalComma = false;
    bool bom = true;
    std::filesystem::path folder;
    std::string nameStart;                      ///< UTF-8
};

/** The click fields of the settings, clickBeat to clickBits. */
[[nodiscard]] ClickOptions click_options_of (const ExportSettings& settings);

} // namespace velmora
