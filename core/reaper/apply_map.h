#pragma once

// Writing a beat map into a REAPER project: REAPER's tempo and time-signature markers are
// replaced so that its bars fall on the map's bars where the song's item plays, sections become
// regions, gap bars and the map's markers become markers. All of it is one REAPER undo block,
// and what was written goes into the apply record, by which the next apply takes it back.

#include "core/export/export_grid.h"
#include "core/reaper/project.h"
#include "core/reaper/track_item.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{
struct BeatMap;
}

namespace velmora::reaper
{

/** The user's answers to the apply's questions; both false in a first attempt. */
struct ReaperConsent
{
    bool replaceTempoMap = false;      ///< the project's tempo map may be replaced
    bool applyAtSavedPosition = false; ///< apply at the position saved in the map
};

/** What the caller passes besides the map and the placement. */
struct ApplyRequest
{
    ReaperConsent consent;          ///< only replaceTempoMap is read
    ItemHandle songItem = nullptr;  ///< the item that plays the song; null for none
    std::string note;               ///< where the song lies; may be empty
    std::string mapPath;            ///< UTF-8, stored under "map_path"
};

struct ApplyResult
{
    bool applied = false;
    bool needsConsent = false; ///< nothing changed; question must be put first
    std::string question;
    bool failed = false;
    std::string message;
    std::uint64_t barCount = 0; ///< grid bars, lead-in and gap bars included
    std::uint64_t tempoMarkerCount = 0;
    std::uint64_t regionCount = 0;
    std::uint64_t markerCount = 0;
    std::uint64_t removedCount = 0; ///< regions and markers of earlier applies taken away
    ExportGrid grid;                ///< the grid written; empty on failure
};

/** One tempo/time-signature marker to add, placed by measure and beat. */
struct TempoPoint
{
    int measure = 0;            ///< REAPER's measure index: the grid bar's number - 1
    std::int64_t position = 0;  ///< in the bar's beat units
    double bpm = 0.0;
    int numerator = 0;          ///< both 0: the signature does not change here
    int denominator = 0;
};

enum class MarkerSource
{
    section = 0,
    gap = 1,
    marker = 2,
};

/** One region or marker to add. */
struct PlannedMarker
{
    MarkerSource source = MarkerSource::section;
    bool region = false;
    double start = 0.0; ///< project seconds
    double end = 0.0;   ///< project seconds; 0 for a marker
    std::string name;
    std::optional<std::string> colour; ///< as the map stores it, "#E69F00"
};

/** The regions and markers to add, and how many of the map's markers lie before the project's
    start and were left out. */
struct MarkerPlan
{
    std::vector<PlannedMarker> markers;
    std::uint64_t leftOut = 0;
};

/** What the apply changes for its duration and puts back afterwards. */
struct TimebaseState
{
    struct ItemMode
    {
        ItemHandle item = nullptr;
        double beatAttachMode = 0.0; ///< the saved "C_BEATATTACHMODE"
    };
    std::vector<ItemMode> items;
    double projectTimebase = 0.0;  ///< the saved "PROJECT_TIMEBASE"
    int projectTimebaseFlags = 0;  ///< the saved "PROJECT_TIMEBASE_FLAGS"
    bool projectSaved = false;     ///< the two values above were saved
};

/** Applies the map at the placement (project time = song time / rate + songZero). Never throws:
    every failure is in the result, and the project is left as its message says. */
[[nodiscard]] ApplyResult apply_map (Project& project, const BeatMap& map, const Placement& placement,
                                     const ApplyRequest& request);

/** The export bar grid of the map as the item plays it: scaled by the rate, offset by songZero.
    @throws ExportError "The item's play rate must be above 0." and the grid's own refusals. */
[[nodiscard]] ExportGrid grid_for_item (const BeatMap& map, const Placement& placement);

/** The tempo markers that make REAPER's measures the grid's bars. */
[[nodiscard]] std::vector<TempoPoint> tempo_points (const ExportGrid& grid);
/** Sections as regions (or markers), gap bars and the map's markers as markers, in that order.
    Nothing is placed before 0: a section starting earlier starts there, one wholly before it
    and markers before it are left out. */
[[nodiscard]] MarkerPlan planned_markers (const BeatMap& map, const ExportGrid& grid, const Placement& placement);
/** REAPER's colour for "#RRGGBB" or "RRGGBB"; 0 (REAPER's default) for none or anything else. */
[[nodiscard]] int marker_colour (Project& project, const std::optional<std::string>& colour);

/** REAPER knows the actions 43461, 43462, 43463 and 43640. */
[[nodiscard]] bool has_timebase_actions (Project& project);
/** Sets every item's beat attach mode to 0 and, when REAPER has the actions, the project
    timebase to time; gives what it changed. */
[[nodiscard]] TimebaseState save_timebases (Project& project);
/** Puts back what save_timebases changed, except the mode of the item to leave alone. */
void restore_timebases (Project& project, const TimebaseState& state, ItemHandle leaveAlone);

} // namespace velmora::reaper
