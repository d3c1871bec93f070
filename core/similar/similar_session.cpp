/*
 * Holds the last search result with the user's ticks and current match, and derives from them what
 * is listed, marked, played or turned into markers. The queries about matches start from
 * shown_matches, which filters the result anew, so a changed sensitivity takes effect without any
 * update call. Ticks and the current match are kept as start times; exact comparison works because
 * the starts are copied from the result without arithmetic.
 */
#include "core/similar/similar_session.h"

#include "core/editor/playhead_status.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>

namespace velmora
{

void SimilarSession::clear()
{
    result.reset();
    ticked.clear();
    current.reset();
}

void SimilarSession::set_result (SimilarResult new_result)
{
    result = std::move (new_result);
    // Starts kept from the old result could equal a start in the new one and make it look ticked
    // or current.
    ticked.clear();
    current.reset();
}

bool SimilarSession::usable() const noexcept
{
    // A refused or stopped search also leaves a result, which status_text needs but which has no
    // matches to offer.
    return result.has_value() && result->message.empty() && ! result->stopped;
}

bool SimilarSession::is_current (const SimilarMatch& match) const noexcept
{
    return current && *current == match.start;
}

std::vector<SimilarMatch> SimilarSession::shown_matches() const
{
    if (! usable())
        return {};
    return shown_similar_matches (*result, sensitivity);
}

std::optional<std::size_t> SimilarSession::current_index() const
{
    if (! current)
        return std::nullopt;
    const auto shown = shown_matches();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].start == *current)
            return i;
    // The current start is left in place, so the match becomes current again once the sensitivity
    // shows it.
    return std::nullopt;
}

std::optional<SimilarMatch> SimilarSession::current_match() const
{
    const auto index = current_index();
    if (! index)
        return std::nullopt;
    // The list is worked out a second time, and the index still fits because nothing changes the
    // state in between.
    return shown_matches()[*index];
}

void SimilarSession::select (std::size_t index)
{
    const auto shown = shown_matches();
    if (index < shown.size())
        current = shown[index].start;
}

std::optional<SimilarMatch> SimilarSession::step (int direction)
{
    const auto shown = shown_matches();
    if (shown.empty())
        return std::nullopt;
    // A current match hidden by the sensitivity counts as none, so stepping begins at an end
    // again. A direction of 0 counts as back.
    std::size_t next = direction > 0 ? 0 : shown.size() - 1;
    // Held at both ends: among 3 matches, forward from index 2 stays at 2. Index 0 is tested
    // before subtracting because the unsigned value would wrap.
    if (const auto index = current_index())
        next = direction > 0 ? std::min (*index + 1, shown.size() - 1) : (*index == 0 ? 0 : *index - 1);
    current = shown[next].start;
    return shown[next];
}

bool SimilarSession::is_ticked (const SimilarMatch& match) const
{
    return ticked.contains (match.start);
}

void SimilarSession::tick (std::size_t index, bool on)
{
    const auto shown = shown_matches();
    if (index >= shown.size())
        return;
    if (on)
        ticked.insert (shown[index].start);
    else
        ticked.erase (shown[index].start);
}

void SimilarSession::toggle_tick (std::size_t index)
{
    const auto shown = shown_matches();
    if (index < shown.size())
        tick (index, ! is_ticked (shown[index]));
}

void SimilarSession::tick_all (bool on)
{
    const auto shown = shown_matches();
    // Ticks do not affect which matches are shown, so the indexes hold although tick works out the
    // list again each time.
    for (std::size_t i = 0; i < shown.size(); ++i)
        tick (i, on);
}

std::size_t SimilarSession::ticked_count() const
{
    // Ticks on hidden matches are left out, so this can be less than the size of ticked.
    const auto shown = shown_matches();
    return static_cast<std::size_t> (
        std::count_if (shown.begin(), shown.end(), [this] (const SimilarMatch& match) { return is_ticked (match); }));
}

std::vector<SimilarMark> SimilarSession::match_spans() const
{
    std::vector<SimilarMark> marks;
    for (const SimilarMatch& match : shown_matches())
        marks.push_back ({ match.start, match.length, match.score, is_ticked (match), is_current (match) });
    return marks;
}

std::vector<SimilarRow> SimilarSession::list_rows (const EditorModel& model) const
{
    std::vector<SimilarRow> rows;
    for (const SimilarMatch& match : shown_matches())
    {
        PlayheadStatus status = status_at (model, match.start);
        std::string bar_text = status.bar ? "Bar " + std::to_string (*status.bar) : std::string();
        rows.push_back ({ match, std::move (status.timeText), std::move (bar_text), py_fixed (match.score, 2), is_ticked (match),
                          is_current (match) });
    }
    return rows;
}

std::string SimilarSession::status_text() const
{
    if (! result)
        return {};
    // The refusal and the stop come before the count, since both have no shown matches and would
    // otherwise be reported as a matter of sensitivity.
    if (! result->message.empty())
        return result->message;
    if (result->stopped)
        return "The search was stopped.";
    const std::size_t shown = shown_matches().size();
    // Takes the result's mode, because the session's own mode may already be set differently for
    // the next search.
    const std::string threshold = py_fixed (similar_threshold (sensitivity, result->mode), 2);
    if (shown == 0)
        return "No other place is this alike (a score of " + threshold
               + " or more). Move Sensitivity to the right for places that are less alike.";
    return std::to_string (shown) + (shown == 1 ? " place is" : " places are") + " like it (a score of " + threshold
           + " or more).";
}

std::vector<std::pair<double, double>> SimilarSession::ranges_to_show() const
{
    const auto match = current_match();
    if (! match)
        return {};
    std::vector<std::pair<double, double>> ranges;
    // A current match exists only with a usable result, so the result can be read here without
    // another test.
    if (alternate)
        ranges.emplace_back (result->t0, result->t1);
    ranges.emplace_back (match->start, match->start + match->length);
    return ranges;
}

std::optional<AddMarkersFromMatches> SimilarSession::markers_form (bool all) const
{
    // Also guards the reads of the result below, which may be absent.
    if (! usable())
        return std::nullopt;
    AddMarkersFromMatches command;
    command.queryT0 = result->t0;
    command.queryT1 = result->t1;
    command.copyQueryMarkers = copy_markers;
    for (const SimilarMatch& match : shown_matches())
        if (all || is_ticked (match))
            command.matches.push_back ({ match.start, match.score });
    if (command.matches.empty())
        return std::nullopt;
    return command;
}

} // namespace velmora
