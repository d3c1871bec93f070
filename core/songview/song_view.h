#pragma once

// The song view: the derived, read-only picture of one beat-map snapshot that every display
// draws from. It is built once per snapshot, shared as std::shared_ptr<const SongView> and never
// changed after, so any thread may read it without a lock.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** How a beat came about, as the beat lane draws it. */
enum class BeatKind : std::uint8_t
{
    Plain = 0,
    Fill = 1,    ///< the beat's source is "fill"
    Bridged = 2, ///< the beat carries "bridged"; wins over Fill
};

struct ViewBeat
{
    double t = 0.0;           ///< seconds
    bool downbeat = false;
    std::uint32_t number = 0; ///< the beat's number in its bar, from 1
    BeatKind kind = BeatKind::Plain;
};

struct ViewBar
{
    double start = 0.0;             ///< seconds: Grid::bar_start
    double end = 0.0;               ///< seconds: Grid::bar_end
    std::int64_t number = 0;        ///< the bar number shown (display_bar_numbers)
    std::string label;              ///< "4/4", "4/4 (pickup, 1 of 4)", "7/8 (2+2+3)" ...
    bool showLabel = false;         ///< first bar, or label differs from the bar before
    bool uncertain = false;         ///< conf below the flag threshold
    bool regridded = false;         ///< carries "regridded"
    bool relevelled = false;        ///< carries "relevelled"
    bool relevelledInRange = false; ///< and overlaps a relevel tempo range
    bool relevelledWithPin = false; ///< and a relevel pin lies in that range
    bool userTempo = false;         ///< holds a beat inside a tempo range the user set
    double conf = 0.0;
    std::uint64_t firstBeat = 0;    ///< index into SongView::beats
    std::uint64_t beatCount = 0;
    bool pickup = false;            ///< partial "pickup"
};

/** A stretch of bars with one signature. */
struct MeterRun
{
    double start = 0.0;        ///< seconds: start of its first bar
    std::int64_t firstBar = 0; ///< displayed bar numbers
    std::int64_t lastBar = 0;
    std::string label;         ///< the signature label alone, without a partial suffix
    bool certain = true;       ///< sigConf of its first bar is not "low"
};

struct ViewLane
{
    std::string name;  ///< the lane's key in the map ("kick")
    std::string title; ///< "Kick", "Hi-hat", "Full mix" ...
    // The map's own lists, not copies: valid while the view's map lives.
    std::span<const double> times;
    std::span<const double> strengths;
    std::span<const double> saliences;
};

struct ViewFill
{
    std::int64_t lane = 0; ///< index into SongView::lanes
    double t0 = 0.0;       ///< seconds
    double t1 = 0.0;
    std::int64_t count = 0;
    double salience = 0.0;
};

struct ViewTempo
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0;
    double bpm = 0.0;
};

/** One line of the facts panel. */
struct SummaryRow
{
    std::string label;
    std::string value;
    std::string detail; ///< empty except in "Analysed with"
};

struct SongView
{
    std::shared_ptr<const BeatMap> map; ///< the snapshot it shows; kept alive by the view
    double durationSec = 0.0;
    std::vector<ViewBeat> beats;        ///< one per beat, in the map's order
    std::vector<ViewBar> bars;          ///< one per bar, in the map's order
    std::vector<MeterRun> meterRuns;
    std::vector<ViewLane> lanes;        ///< one per lane of hits, in order
    std::vector<ViewFill> fills;        ///< runs whose lane is one of lanes
    std::vector<ViewTempo> tempo;       ///< one per tempo segment
    double defaultHitLevel = 0.5;
    std::optional<double> flagThreshold; ///< only for maps of the full decoder
    std::uint64_t uncertainBars = 0;
    std::uint64_t filledBeats = 0;
    std::uint64_t bridgedBeats = 0;
    std::vector<SummaryRow> rows;

    // Where a time lies among the beats; times within 1e-6 s of a beat are on it.

    /** The last beat at or before time (within 1e-6 s). */
    [[nodiscard]] std::optional<std::uint64_t> beat_at_or_before (double time) const;
    /** The last bar whose firstBeat is at or before the beat; 0 when none is. */
    [[nodiscard]] std::uint64_t bar_of_beat (std::uint64_t beat) const;
    /** The next beat of the same bar, else the bar's end. */
    [[nodiscard]] double beat_end (std::uint64_t beat) const;

    struct NearBeat
    {
        std::uint64_t beat = 0;
        bool onBeat = false; ///< within 0.035 s of it
    };

    /** The beat within 0.035 s of time (the later one on a tie), else the beat whose span holds
        time; nothing without beats or bars. */
    [[nodiscard]] std::optional<NearBeat> beat_near (double time) const;
};

/** Builds the view of a map (not null) in one pass. songName is the "Song" row's text (a file name: bytes
    that need not be UTF-8; invalid sequences show as U+FFFD). shownBy, when not empty, adds a
    "Shown by" row naming the program that shows the map.
    @throws std::invalid_argument from Grid when the bars do not fit the beats; nothing is built. */
[[nodiscard]] std::shared_ptr<const SongView> make_song_view (std::shared_ptr<const BeatMap> map, std::string_view songName,
                                                              std::string_view shownBy);

/** What is added to a beat's place in its bar to number it as shown: for a pickup whose beats
    are all one unit long, num - beatCount, so a one-beat pickup in 4/4 is beat 4; else 0. */
[[nodiscard]] std::int64_t pickup_beat_shift (const Bar& bar) noexcept;

} // namespace velmora
