#pragma once

// The beat map as one unbroken run of bars on a DAW's timeline, from time 0 to the song's
// end: lead-in bars before the first bar, gap bars between segments, every bar of the map
// with its beats, whole-number signatures and a tempo constant over whole beat units. Every
// DAW-facing export and the bar numbers the editor shows count bars by it.

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora
{

struct BeatMap;

/** What a grid bar stands for. */
enum class ExportBarKind : std::int32_t
{
    lead_in = 0, ///< fills the time from 0 to the map's first bar
    bar = 1,     ///< a bar of the map
    gap = 2,     ///< fills the time between two segments
};

/** A tempo that holds from `at` (beat units from the bar's start) to the next piece or the bar's end. */
struct TempoPiece
{
    std::int64_t at = 0;
    double secondsPerQuarter = 0.0;
};

/** One beat of a map bar. */
struct ExportBeat
{
    std::int64_t at = 0;     ///< beat units: the sum of the bar's earlier beat lengths
    std::int64_t length = 0; ///< beat units
    std::int64_t beatId = 0; ///< the map beat's id
    double time = 0.0;       ///< project seconds
};

struct ExportBar
{
    std::int64_t number = 0; ///< 1-based place among the grid's bars, filler bars included
    ExportBarKind kind = ExportBarKind::bar;
    double start = 0.0;      ///< project seconds
    double end = 0.0;        ///< project seconds; the next bar's start
    std::int64_t num = 0;    ///< length in beat units (a map bar: the sum of its beat lengths)
    std::int64_t den = 4;    ///< the beat unit: 1/den notes
    std::vector<TempoPiece> tempos; ///< never empty; the first at 0, ascending
    std::vector<ExportBeat> beats;  ///< map bars only
    std::optional<std::int64_t> barId; ///< map bars only

    /** Project seconds of a position in beat units (fractions allowed); start without pieces. */
    [[nodiscard]] double time_at (double position) const;
    /** The position in beat units of project seconds; negative before the bar, beyond num after it. */
    [[nodiscard]] double position_at (double seconds) const;
};

/** A place where one segment ends before the next begins, in project seconds. */
struct GridGap
{
    double start = 0.0;
    double end = 0.0;
    bool filled = false; ///< a gap bar was made for it
};

/** A time signature. */
struct ExportMeter
{
    std::int64_t num = 0;
    std::int64_t den = 0;
};

struct ExportGrid
{
    double offset = 0.0;            ///< the project offset used, seconds
    std::vector<ExportBar> bars;    ///< in time order, the first starting at 0
    double end = 0.0;               ///< project seconds: the last bar's end
    std::optional<ExportMeter> finalMeter; ///< the last map bar's nominal meter when that bar is partial
    std::vector<GridGap> gaps;
    double firstBarLead = 0.0;      ///< seconds the first bar was stretched back to 0 by; 0 otherwise

    /** The index of the first bar whose end lies after the time; the last bar when none does; 0 when empty. */
    [[nodiscard]] std::size_t bar_index_at (double seconds) const noexcept;
};

/** The export bar grid of the map. The offset places map time 0 in the project (absent: the
    source's projectOffsetSec); filler_limit (at least 1; every caller passes 255) is the most
    beat units a lead-in or gap bar may hold.
    @throws ExportError with its sentence for a map without bars, an offset that is not finite,
            a first bar before the timeline's start, a bar of no length, or a lead-in of
            200000 bars or more; the Grid's own errors pass through. */
[[nodiscard]] ExportGrid export_grid (const BeatMap& map, std::optional<double> offset, std::int64_t filler_limit);

/** A lead-in or gap bar from a to b (project seconds) of whole quarter notes at about
    seconds_per_quarter, taking its own tempo to keep the span exactly.
    @throws ExportError when the span in quarter notes is not a number. */
[[nodiscard]] ExportBar filler_bar (ExportBarKind kind, double a, double b, double seconds_per_quarter, std::int64_t filler_limit);

/** The lead-in bars covering 0 to length seconds before a first bar of the given tempo.
    @throws ExportError for a length in quarter notes that is not a number, or 200000 bars or more. */
[[nodiscard]] std::vector<ExportBar> lead_in_bars (double length, double seconds_per_quarter, std::int64_t filler_limit);

} // namespace velmora
