#pragma once

// The editor's model of the open song: the visible window of the timeline with zoom, scroll and
// pan, the playhead and following playback, the hit lanes shown and the hit sensitivity, the
// model's sorted markers and sections, the marker flags, the snap points, the grid density and
// the status of a time. It draws nothing and changes no map: the views call it with pixels
// (from the timeline's left edge) and times (seconds from the song's start), and it answers
// with times, texts and layouts. Two counters that only grow tell the views to redraw:
// changeCount for anything, markerChangeCount for what the flags show, laneChangeCount for the
// lanes and their shown hits. Message thread only.

#include "core/editing/command.h"
#include "core/editing/edit_history.h"
#include "core/editor/editor_records.h"
#include "core/editor/grid_density.h"
#include "core/editor/marker_flags.h"
#include "core/editor/playhead_status.h"
#include "core/editor/timeline_ticks.h"
#include "core/markerlist/name_groups.h"
#include "core/songview/song_view.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora
{

/** The fields are for reading, apart from the plain settings marked as such: the operations
    below keep the rest consistent (a window inside the song, lists sorted, caches current).
    Non-finite times and pixels are ignored; times outside the song are clamped to it. */
class EditorModel
{
public:
    //==============================================================================
    // Life cycle

    /** Starts afresh with view (may be null: no song): the whole song in the window, the
        playhead at 0, every lane shown at the view's default hit level, no selection, no drag. */
    void set_song (std::shared_ptr<const SongView> newView);
    void clear_song();
    /** A new view of the same song (same number of lanes): keeps the window, the playhead, the
        lanes, the sensitivity, the selection and the drags; otherwise as set_song. */
    void set_song_view (std::shared_ptr<const SongView> newView);
    /** The map of the new current snapshot: ends every drag and rebuilds the lists. */
    void set_map (std::shared_ptr<const BeatMap> newMap);
    /** The smallest seconds per pixel the zoom may reach; below 0 counts as 0. */
    void set_zoom_limit (double secondsPerPixel);
    /** The timeline's width; below 1 counts as 1. */
    void set_width (double pixels);
    /** The timeline's measure of a flag text in pixels; empty: 8 pixels a code point. */
    void set_text_measurer (std::function<double (std::string_view)> measurer);

    //==============================================================================
    // The visible window

    [[nodiscard]] double time_at_x (double x) const noexcept;
    [[nodiscard]] double x_of_time (double t) const noexcept;
    void set_view_start (double t);
    /** A window of length seconds (held to the zoom bounds) with anchor under the same pixel. */
    void zoom_around (double length, double anchor);
    /** 0 shows the whole song, 1 the closest zoom; logarithmic between. */
    [[nodiscard]] double zoom_position() const;
    /** Zooms around the playhead when it is in the window, else around the window's centre. */
    void set_zoom_position (double position);
    /** Without Shift a vertical step zooms by 2^(1.3 dy) around the pointer (up zooms in); a
        horizontal step, or any step with Shift, scrolls by 0.6 of the window per unit. */
    void wheel (double x, double dy, double dx, bool shift);
    /** A press on the waveform. */
    void begin_pan();
    /** dx pixels since the press; a pan only from 4 pixels on. True when the view moved. */
    bool drag_pan (double dx);
    /** A press or drag on the overview strip, which shows the whole song across the width:
        centres the window on that time. */
    void scroll_to_overview (double x);
    [[nodiscard]] GridDensity grid_density() const;
    [[nodiscard]] GridDensity grid_density_for (double start, double length, double width) const;

    //==============================================================================
    // The playhead

    /** Moves the playhead; a playhead outside the window brings it back at a fifth of it. */
    void set_playhead (double t);
    /** Standalone playback: a change of 0.02 s or less is ignored unless forced. */
    void follow_playhead (double position, bool forced);
    /** Plug-in playback at the host's position: every change counts. */
    void follow_playback (double position);
    /** The playhead, or nothing when it is within 0.01 s of the song's end. */
    [[nodiscard]] std::optional<double> playhead_before_end() const noexcept;
    /** Selects the bar before (direction < 0) or after (> 0) and moves the playhead to its start.
        True when the playhead moved. */
    bool step_bar (int direction);
    /** The release of a press on the waveform that did not become a pan: the playhead moves to
        x and the beat (on the beat band, within 10 pixels) or the bar there is selected. True
        when the playhead moved. */
    bool click_waveform (double x, bool onBeatBand);
    void clear_grid_selection();
    /** The view bar that holds t. */
    [[nodiscard]] std::optional<std::uint64_t> bar_index_at (double t) const;
    /** The last view beat at or before t. */
    [[nodiscard]] std::optional<std::uint64_t> beat_index_at (double t) const;
    /** The first bar (beat) starting at or after t; 0 without a view. */
    [[nodiscard]] std::uint64_t bar_lower_bound (double t) const;
    [[nodiscard]] std::uint64_t beat_lower_bound (double t) const;
    [[nodiscard]] PlayheadStatus playhead_status() const;

    //==============================================================================
    // Lanes and hits

    void show_lane (std::uint64_t lane, bool shown);
    [[nodiscard]] bool lane_shown (std::uint64_t lane) const noexcept;
    [[nodiscard]] std::uint64_t shown_lane_count() const noexcept;
    /** The marker names of the hidden lanes' hits ("Kick" ...), sorted, without repeats. */
    [[nodiscard]] std::vector<std::string> hidden_lane_sources() const;
    /** A salience level, 0 to 1 (higher shows fewer hits). */
    void set_hit_sensitivity (double level);
    [[nodiscard]] std::uint64_t shown_hit_count (std::uint64_t lane) const noexcept;
    /** The times of the hits that stand out among the shown lanes; the hit click uses them. */
    [[nodiscard]] const std::vector<double>& shown_hits() const;
    void set_show_energy (bool shown);
    void set_show_vocals (bool shown);
    /** The marker list's name filter: group keys to show, or none for every name. */
    void set_name_filter (std::optional<std::vector<std::string>> keys);
    /** The snap points of the map for the shown lanes, built on first use. */
    [[nodiscard]] const TimelineTicks& ticks() const;

    //==============================================================================
    // Marker flags

    /** The flags of the markers in the window, rebuilt only when markerChangeCount or the
        window changed since the last call. */
    [[nodiscard]] const std::vector<MarkerFlag>& marker_flags() const;
    /** The flags with the moved markers at their moved times while a marker move is active;
        otherwise a copy of marker_flags. Not cached. */
    [[nodiscard]] std::vector<MarkerFlag> flags_while_dragging() const;
    /** The flag whose box holds px, else the one whose line is nearest within 6 pixels. */
    [[nodiscard]] std::optional<MarkerFlag> flag_hit (double px) const;
    /** The marker the flag under px names. */
    [[nodiscard]] std::optional<std::uint64_t> flag_at (double px) const;
    /** Indices in shownMarkers of the stack under px; empty when no flag is there. */
    [[nodiscard]] std::vector<std::uint64_t> stack_at (double px) const;
    /** The width of a flag text in pixels, measured once per text until the measurer changes. */
    [[nodiscard]] double text_width (const std::string& text) const;

    //==============================================================================
    // Selection of markers and sections

    /** Selects the shown markers among ids, in shownMarkers' order; forgets liveMarkerId. */
    void set_selection (const std::vector<std::int64_t>& ids);
    [[nodiscard]] bool is_selected (std::int64_t id) const;
    /** The shown markers of the selected section, or those in the window without one. */
    void select_all();
    /** The Tab key: the marker before (direction < 0) or after (> 0) the selection or the
        playhead, or first a marker just added live. Selects it and moves the playhead to it;
        true when a marker was selected. */
    bool step_marker (int direction);
    /** An id no section has counts as none. */
    void select_section (std::optional<std::int64_t> id);
    [[nodiscard]] std::optional<std::uint64_t> marker_index (std::int64_t id) const;
    [[nodiscard]] std::optional<std::uint64_t> section_index (std::int64_t id) const;
    /** The last section starting at or before the time under x. */
    [[nodiscard]] std::optional<std::uint64_t> section_at_x (double x) const;
    /** The section whose start is nearest x within 5 pixels; the later one at equal distance. */
    [[nodiscard]] std::optional<std::uint64_t> nearest_section_start (double x) const;
    /** The selected section's span, else the span of two or more selected markers. */
    [[nodiscard]] std::optional<std::pair<double, double>> loop_range() const;
    void set_loop (bool on);

    //==============================================================================
    // The mouse on the flag row and the section band; drags become moves or bands only
    // 4 pixels from the press

    /** The press: selects (Ctrl toggles, Shift extends from the anchor) or begins a band. */
    void select_at (double x, bool shift, bool ctrl);
    /** A move of the pointer; true when something changed. */
    bool drag_flags (double x, bool alt);

    /** What a release gives: the command of a finished move, and whether the playhead moved. */
    struct Release
    {
        std::optional<Command> command;
        bool playheadMoved = false;
    };

    /** The release of a press on the waveform: with clickAddsMarkers and no pan, an AddMarker
        at x (snapped unless bypassSnap); otherwise click_waveform, whose result is
        playheadMoved. */
    [[nodiscard]] Release release_click (double x, bool onBeatBand, bool bypassSnap);
    /** The release. A click on a selected stack steps through its markers. */
    [[nodiscard]] Release release (double x, bool alt, bool doubleClick);
    /** After the second release of a double click: on the empty row an AddMarker there; on a
        flag its marker (the one the first click pressed, in a stack) is selected alone and its
        id goes to markerId (0 otherwise) for the name editor. */
    [[nodiscard]] std::optional<Command> double_click_flags (double x, bool alt, std::int64_t& markerId);
    /** Ends every drag; the Escape key. */
    void cancel_drag();
    void press_section (double x);
    bool drag_section (double x, bool alt);
    [[nodiscard]] std::optional<Command> release_section (double x, bool alt);

    //==============================================================================
    // Snapping and the pointer texts

    /** The snap point for t, or t itself (found false) with bypass, Alt held, snapMode 0 or
        no view. The radius is snapRadiusPixels at the current zoom. */
    [[nodiscard]] SnapResult snap (double t, bool bypass) const;
    void set_snap_mode (std::int32_t mode);
    /** "1:23.456   bar 12, beat 3   on bar 12 beat 3 + 1/2". */
    [[nodiscard]] std::string pointer_text (double t, const SnapResult& snapped) const;
    /** "bar 12", "bar 12 beat 3", "bar 12 beat 3 + 1/2", "Kick hit", "a hit"; empty for nothing. */
    [[nodiscard]] std::string snap_target_text (const TimelineTick& tick) const;

    //==============================================================================
    // Commands; none means there is nothing to do. The model never applies them.

    [[nodiscard]] std::optional<Command> add_marker_command (double t, bool bypass) const;
    [[nodiscard]] std::optional<Command> add_section_command (double t, bool bypass) const;
    /** step 0 normal, 1 large, 2 fine; kept inside the song. */
    [[nodiscard]] std::optional<Command> nudge_command (int direction, int step) const;
    [[nodiscard]] std::optional<Command> delete_selected_command() const;
    [[nodiscard]] std::optional<Command> delete_section_command (std::int64_t id) const;
    /** Deletes the section after it, so that it reaches over the next one. */
    [[nodiscard]] std::optional<Command> merge_with_next_command (std::int64_t id) const;
    /** The selected markers, else the selected section; no colour takes it away. */
    [[nodiscard]] std::optional<Command> recolour_command (const std::optional<std::string>& colour) const;
    [[nodiscard]] std::optional<Command> rename_marker_command (std::int64_t id, const std::string& name) const;
    [[nodiscard]] std::optional<Command> rename_section_command (std::int64_t id, const std::string& name) const;
    /** After every run: an AddMarker made in the editor selects the new marker; one added at
        the live playhead is the marker the next step_marker goes to. */
    void after_command (const Command& command, const EditOutcome& outcome, AddedAt addedAt);

    //==============================================================================
    // The time selection (Shift and a drag, or the keys I and O at the playhead)

    void press_time_selection (double x);
    bool drag_time_selection (double x);
    void release_time_selection (double x);
    /** Sets (min, max) clamped to the song when at least 0.02 s long; otherwise clears it. */
    void set_time_selection (double a, double b);
    void set_time_selection_start (double t);
    void set_time_selection_end (double t);
    void clear_time_selection();
    /** The length of the beat at t; 0.5 s without two beats or for a beat of no length. */
    [[nodiscard]] double beat_length_at (double t) const;

    //==============================================================================
    // Extras the timeline shows

    void set_marker_preview (std::vector<PreviewMarker> preview);
    void set_similar_matches (std::vector<MatchSpan> matches);
    void set_click_adds_markers (bool on);

    //==============================================================================
    std::shared_ptr<const SongView> view;
    std::shared_ptr<const BeatMap> map;
    std::int32_t panState = 0;       ///< 0 no press, 1 pressed on the waveform, 2 panning
    double panAnchor = 0.0;          ///< viewStart when the press began
    double widthPixels = 1000.0;     ///< at least 1
    double zoomLimit = 0.0;          ///< seconds per pixel, at least 0
    double viewStart = 0.0;
    double visibleSeconds = 0.5;
    double playhead = 0.0;           ///< within [0, the song's length]
    bool following = true;           ///< plain setting: the view pages after the playhead in playback
    std::int32_t gridSelectionKind = 0; ///< 0 none, 1 a bar, 2 a beat
    std::uint64_t gridSelectionIndex = 0; ///< in the view's bars or beats
    double hitSensitivity = 0.5;     ///< 0 to 1
    std::vector<std::uint8_t> shownLanes; ///< one per view lane; nonzero: shown
    bool showEnergy = true;
    bool showVocals = true;
    std::vector<std::vector<std::uint64_t>> laneHitIndices; ///< per view lane: the hits shown at hitSensitivity
    std::vector<std::uint64_t> keptFills; ///< indices in the view's fills that stand at hitSensitivity
    std::uint64_t changeCount = 0;
    std::uint64_t markerChangeCount = 0;
    /** Raised whenever the view's lanes, which of them are shown, their shown hits or the
        energy and vocals switches change: what shows the lanes rebuilds only then. */
    std::uint64_t laneChangeCount = 0;
    std::vector<EditorMarker> markers;      ///< every marker of map, by t then id
    std::vector<EditorMarker> shownMarkers; ///< those markerFilter passes, same order
    std::vector<EditorSection> sections;    ///< by start
    NameFilter markerFilter;

    // Plain settings the processor copies in.
    double nudgeSeconds = 0.01;
    double nudgeLargeSeconds = 0.1;
    double nudgeFineSeconds = 0.001;
    double snapRadiusPixels = 10.0;
    std::string markerNamePattern = "M{n}";
    double latencyTrimSeconds = 0.0;

    std::int32_t snapMode = 0;       ///< as TimelineTicks::snap
    bool altHeld = false;            ///< snapping is bypassed while Alt is held
    bool clickAddsMarkers = false;   ///< a plain click on the waveform adds a marker
    bool loop = false;
    std::function<double (std::string_view)> textMeasurer;

    // The edits in progress on the timeline: the selection, the drags, the time selection
    // and the extras the timeline shows.
    std::vector<std::int64_t> selectedIds;  ///< ids in shownMarkers, in its order
    std::vector<std::uint8_t> selectedBits; ///< one per shownMarkers entry: its id is selected
    std::optional<std::int64_t> anchorId;
    std::optional<std::int64_t> selectedSection;
    std::optional<std::int64_t> liveMarkerId;
    std::optional<std::int64_t> cycledFromId;
    std::int32_t dragState = 0;
    double pressX = 0.0;
    bool pressedInGroup = false;
    std::vector<std::int64_t> stackIds;
    bool bandAdditive = false;
    std::vector<std::int64_t> bandBase;
    bool bandShown = false;
    double bandStart = 0.0;
    double bandEnd = 0.0;
    MarkerDrag markerDrag;
    SectionDrag sectionDrag;
    std::optional<TimeSelection> timeSelection;
    double timePress = 0.0;
    bool timePressing = false;
    std::vector<PreviewMarker> markerPreview;
    std::vector<MatchSpan> similarMatches;

private:
    using FlagKey = std::tuple<std::uint64_t, double, double, double>;

    [[nodiscard]] double song_length() const noexcept;
    [[nodiscard]] double zoom_upper() const noexcept;
    [[nodiscard]] double zoom_lower() const noexcept;
    void clamp_window() noexcept;
    void scroll_by (double steps);
    void follow_to (double position);
    void end_drags();
    /** before, when given, is the map the lists were made of: the markers it shares with the
        new map at either end are kept rather than made again. */
    void rebuild_lists (const BeatMap* before = nullptr);
    void make_lists();
    /** False, having changed nothing, where the new map's changed cues are out of time order. */
    bool update_lists (const BeatMap& before, std::vector<EditorMarker>& earlier, std::vector<EditorMarker>& earlierShown);
    void count_shown (const EditorMarker& marker, bool added);
    /** Forgets the selected markers that are not shown and a section the map does not hold. */
    void keep_shown_selection();
    void rebuild_selection_bits();
    /** The index in shownMarkers of the marker of id, found by a search; none where the search
        cannot tell (repeated ids, NaN times) or no shown marker has it. */
    [[nodiscard]] std::optional<std::size_t> shown_position (std::int64_t id) const;
    /** The indices in shownMarkers of the shown markers among ids; none where a search cannot tell. */
    [[nodiscard]] std::optional<std::vector<std::size_t>> shown_positions (const std::vector<std::int64_t>& ids) const;
    /** The shown markers among ids, once each in shownMarkers' order; none where a search cannot tell. */
    [[nodiscard]] std::optional<std::vector<std::int64_t>> shown_in_order (const std::vector<std::int64_t>& ids) const;
    /** Moves the bits made for the selection was to selectedIds; false where it cannot. */
    bool update_selection_bits (const std::vector<std::int64_t>& was);
    void select_alone (std::int64_t id);
    void marker_changed();
    [[nodiscard]] double earliest_selected() const;
    [[nodiscard]] double latest_selected() const;
    void repick_lane_hits();
    [[nodiscard]] const LaneIndex& lane_index();
    [[nodiscard]] std::vector<std::string> shown_lane_names() const;
    void build_flags() const;
    [[nodiscard]] std::function<double (std::uint64_t)> more_label_width() const;

    // Caches of answers the views ask for on every paint; const queries fill them.
    mutable TimelineTicks tickCache;
    mutable bool ticksValid = false;
    mutable std::vector<double> shownHitTimes;
    mutable bool shownHitTimesValid = false;
    mutable std::unordered_map<std::string, double> textWidths;
    mutable std::vector<MarkerFlag> flagCache;
    mutable std::optional<FlagKey> flagKey;
    // What the lists know of themselves, so that an edit costs in proportion to what it changed.
    struct ShownId
    {
        std::uint32_t count = 0; ///< shown markers of the id
        double t = 0.0;          ///< its marker's time; NaN once the id was repeated and one of them went
    };
    std::unordered_map<std::int64_t, ShownId> shownIds;
    std::size_t repeatedShownIds = 0; ///< shown markers whose id an earlier one has
    bool markersFollowCues = false;   ///< map's cues are in time order: markers[i] is made of map->cues[i]
    bool timesOrdered = false;        ///< no marker's time is NaN
    std::vector<std::int64_t> bitsSelection; ///< the selectedIds selectedBits were made for
    // The numbers the markers' names carry for numbersPattern, each with how many carry it, kept
    // in step with the lists so that naming a new marker reads none of them; made when first asked.
    mutable std::map<std::int64_t, std::size_t> nameNumbers;
    mutable std::optional<std::string> numbersPattern;
    void count_number (const EditorMarker& marker, bool added) const;
    /** One more than the largest number a marker's name carries for markerNamePattern. */
    [[nodiscard]] std::int64_t next_name_number() const;
    // The map's lanes found by name, kept across sensitivity changes with the lanes it indexes.
    std::shared_ptr<const Lanes> indexedLanes;
    std::optional<LaneIndex> laneIndex;
};

/** A shift s that keeps markers spanning [lo, hi] inside [0, D], also after rounding: held to
    [-lo, D - hi], then stepped by single doubles until lo + r >= 0 and hi + r <= D. */
[[nodiscard]] double clamp_shift (double s, double lo, double hi, double D) noexcept;

/** The live marker's time: max (0, base + (add - max (subtract, 0)) x rate), a rate that is
    not above 0 counting as 1. */
[[nodiscard]] double advance_time (double base, double subtract, double add, double rate) noexcept;

} // namespace velmora
