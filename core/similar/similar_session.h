#pragma once

// The state of find similar between searches: the user's choices, the last result, the ticked
// matches and the current one; and everything the panel, the timeline, playback and the
// marker command read from it. Owned by the processor, used on the message thread only.

#include "core/editing/command.h"
#include "core/similar/similar_search.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora
{

class EditorModel;

/** One shown match as the timeline marks it. */
struct SimilarMark
{
    double start = 0.0;  ///< seconds
    double length = 0.0; ///< seconds
    double score = 0.0;
    bool ticked = false;
    bool current = false;
};

/** One row of the match list. */
struct SimilarRow
{
    SimilarMatch match;
    std::string time_text;  ///< the start as m:ss.ss
    std::string bar_text;   ///< "Bar <n>" of the bar holding the start, or empty
    std::string score_text; ///< the score with 2 decimals
    bool ticked = false;
    bool current = false;
};

/** Find similar's state. The shown matches are those of a usable result (present, without a
    message, not stopped) that reach the threshold of `sensitivity`, by start; they are worked
    out afresh at every call. Matches are known by their start times, compared exactly, so
    ticks and the current match outlive a change of sensitivity. Indexes are positions in the
    shown matches; an index at or beyond their count is ignored. */
class SimilarSession
{
public:
    SimilarMode mode = SimilarMode::rhythm; ///< the next search's mode
    double sensitivity = 0.5;               ///< 0 to 1
    bool alternate = false;                 ///< playing a match plays the selection first
    bool copy_markers = true;               ///< the marker command copies the selection's markers
    std::optional<SimilarResult> result;
    std::set<double> ticked;                ///< starts of the ticked matches
    std::optional<double> current;          ///< start of the current match

    /** Drops the result, the ticks and the current match. */
    void clear();
    /** Takes over a new result; the ticks and the current match start empty. */
    void set_result (SimilarResult new_result);

    [[nodiscard]] std::vector<SimilarMatch> shown_matches() const;
    /** The shown position of the current match; none when it is not shown. */
    [[nodiscard]] std::optional<std::size_t> current_index() const;
    [[nodiscard]] std::optional<SimilarMatch> current_match() const;
    void select (std::size_t index);
    /** Moves one shown match forward (direction above 0) or back, without wrapping; with no
        current match forward starts at the first, back at the last. None without shown matches. */
    std::optional<SimilarMatch> step (int direction);

    [[nodiscard]] bool is_ticked (const SimilarMatch& match) const;
    void tick (std::size_t index, bool on);
    void toggle_tick (std::size_t index);
    /** Ticks or unticks every shown match; hidden matches keep their ticks. */
    void tick_all (bool on);
    /** How many shown matches are ticked. */
    [[nodiscard]] std::size_t ticked_count() const;

    [[nodiscard]] std::vector<SimilarMark> match_spans() const;
    /** The rows of the match list, by start; the bar texts come from the model's song view. */
    [[nodiscard]] std::vector<SimilarRow> list_rows (const EditorModel& model) const;
    /** The status line: the result's message, "The search was stopped.", or how many places are
        alike at the threshold (written with 2 decimals); empty without a result. */
    [[nodiscard]] std::string status_text() const;
    /** What to play for the current match: the searched selection first when alternate is on,
        then the match; empty without a current match. */
    [[nodiscard]] std::vector<std::pair<double, double>> ranges_to_show() const;
    /** The command that puts markers on the ticked shown matches (every shown match with all),
        with the form at its defaults; none when no match is chosen. */
    [[nodiscard]] std::optional<AddMarkersFromMatches> markers_form (bool all) const;

private:
    [[nodiscard]] bool usable() const noexcept;
    [[nodiscard]] bool is_current (const SimilarMatch& match) const noexcept;
};

} // namespace velmora
