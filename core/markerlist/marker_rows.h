#pragma once

// The display form of the markers of a beat map: times as clock and timecode texts, the place in
// the bar grid, the section, colour, note and a readable source. The marker list keeps such rows,
// and the cue-list exports build their lines from them with their own timecode settings.

#include "core/beatmap/beat_map.h"
#include "core/time/timecode.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

struct MarkerRow
{
    std::int64_t id = 0;
    std::int64_t number = 0;           ///< place in time order, from 1
    std::string name;
    double t = 0.0;                    ///< seconds
    std::string timeText;              ///< format_clock with 3 decimals: "1:23.500"
    std::string timecodeText;          ///< the timecode of t under the row list's settings
    std::optional<std::int64_t> bar;   ///< the number shown for its bar; none off the grid
    std::int32_t beat = 0;             ///< the beat in that bar as shown; 0 without a bar
    double frac = 0.0;                 ///< fraction of the beat; 0 without a bar
    std::string barBeatText;           ///< "12.3.05"; empty without a bar
    std::optional<std::int64_t> sectionId;
    std::string sectionName;           ///< empty outside every section
    std::string colour;                ///< "#RRGGBB" or empty
    std::string note;
    std::string src;                   ///< the source word as stored
    std::string lane;                  ///< a hits marker's lane, else empty
    std::optional<double> salience;
    std::string sourceLabel;           ///< "You", "Hits (Kick)", "Bars" ...
};

/** The rows of all markers of the map in time order (by t, then id). Timecodes are made with
    the settings, their offset raised by `offset` when given, else by the map's project offset.
    @throws std::out_of_range for a frame-rate index that is not 0 to 6. */
[[nodiscard]] std::vector<MarkerRow> make_marker_rows (const BeatMap& map, const TimecodeSettings& settings,
                                                       std::optional<double> offset);

/** The rows make_marker_rows gives, taking over from earlier (the rows it gave for before, with
    the same settings and offset) each row whose marker and surroundings did not change, so that
    an edit of a few markers formats only theirs. earlier is used up (its rows become the
    result's), unless this throws, which leaves it as it was.
    @throws std::out_of_range for a frame-rate index that is not 0 to 6. */
[[nodiscard]] std::vector<MarkerRow> remake_marker_rows (const BeatMap& map, const TimecodeSettings& settings,
                                                         std::optional<double> offset, const BeatMap& before,
                                                         std::vector<MarkerRow>& earlier);

/** Which rows a remake changed. The rows before `from` are the earlier rows where they were;
    the earlier rows from `earlierEnd` on are the result's rows from `end` on, renumbered; the
    result's rows between `from` and `end` were made or moved in place of the earlier rows
    between `from` and `earlierEnd`. */
struct MarkerRowsChange
{
    std::size_t from = 0;
    std::size_t earlierEnd = 0;
    std::size_t end = 0;
};

/** The numbers the rows show for the bars of a map, kept from one remake to the next. */
struct MarkerBarIndex;

struct RemadeMarkerRows
{
    std::vector<MarkerRow> rows;
    MarkerRowsChange change;
    bool inTimeOrder = false;                   ///< the map holds its markers in time order (by t, then id)
    std::shared_ptr<const MarkerBarIndex> bars; ///< the bar numbers the rows were made with, or null
};

/** What the caller of a remake knows of the earlier map from the remake that gave its rows. */
struct EarlierRows
{
    bool inTimeOrder = false;                   ///< that remake's inTimeOrder
    std::shared_ptr<const MarkerBarIndex> bars; ///< that remake's bars, or null
};

/** What remake_marker_rows gives, with the rows it changed. When before holds its markers in
    time order the work is in proportion to the markers the edit changed and those after them,
    not to all markers, and the bars are not numbered again while the grid stays. earlier is
    used up as by remake_marker_rows.
    @throws std::out_of_range for a frame-rate index that is not 0 to 6. */
[[nodiscard]] RemadeMarkerRows remake_changed_marker_rows (const BeatMap& map, const TimecodeSettings& settings,
                                                           std::optional<double> offset, const BeatMap& before,
                                                           const EarlierRows& known, std::vector<MarkerRow>& earlier);

/** Whether the map holds its markers in time order (by t, then id), the order of the rows. */
[[nodiscard]] bool markers_in_time_order (const BeatMap& map);

/** "You", "Hits", "Hits (Kick)", "Bars", "Sections", "Similar" or "Suggested". */
[[nodiscard]] std::string marker_source_label (const Cue& marker);

/** The name a hits marker of one hit of the lane gets: "Kick", "Snare", "Hi-hat", "Bass", "Hit"
    for the full mix; other lanes unchanged. */
[[nodiscard]] std::string lane_marker_name (std::string_view lane);

/** The hundredths of a beat a row shows: floor (frac * 100 + 0.5), held to 0..99 so 0.996 shows
    99, never 100, and a fraction that is negative or no number shows 0. */
[[nodiscard]] int beat_hundredths (double frac) noexcept;

} // namespace velmora
