/*
 * Builds marker candidates from bars, detected hits, similar places and section starts, and passes
 * them on to be finished in one common way. auto_markers picks the generator by the command's
 * kind. The generators in this code each supply two callbacks to run_generator: one that checks
 * the command, and one that fills the candidate list and returns the default name pattern. The
 * checks run first, and the filling callbacks rely on them, for example for a nonzero bar step and
 * for bars being there at all. A refusal at any stage ends the run with just its message.
 */
#include "core/markers/marker_generators.h"

#include "core/beatmap/beat_map.h"
#include "core/export/lane_colours.h"
#include "core/hits/hit_names.h"
#include "core/hits/lanes_of.h"
#include "core/hits/standout_hits.h"
#include "core/markers/cue_suggestions.h"
#include "core/markers/marker_context.h"
#include "core/markers/marker_finishing.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double tolerance = 1e-9;
    constexpr std::int64_t most_bars_between = 100000;

    /** The frame every generator shares around its own candidates: the form check, its own
        checks, the range, the naming lookups, the candidates, and the finishing. */
    template <typename OwnChecks, typename MakeCandidates>
    AutoMarkerResult run_generator (const BeatMap& map, const MarkerForm& form, OwnChecks&& own_checks, MakeCandidates&& make)
    {
        if (std::string refusal = check_marker_form (form); ! refusal.empty())
            return refused_result (std::move (refusal));
        // The generator's own checks come before the context is built and before make runs, so
        // make may assume that they passed.
        if (std::string refusal = own_checks(); ! refusal.empty())
            return refused_result (std::move (refusal));
        const MarkerRange range = resolve_range (map, form);
        if (! range.error.empty())
            return refused_result (range.error);
        const MarkerContext context (map);
        std::vector<MarkerCandidate> candidates;
        // make fills candidates as a side effect, so it has to finish before the list is moved
        // into finish_markers. The pattern it returns applies when the form has none.
        const std::string default_pattern = make (range, context, candidates);
        return finish_markers (map, form, default_pattern, std::move (candidates), context, range, existing_markers (map));
    }

    // Counts the leading pickup bars, which bar counting skips. The last bar is never counted, so
    // one bar is left to count from: three bars that are all pickups give 2, and an empty list
    // gives 0.
    std::size_t pickup_bars (const std::vector<Bar>& bars)
    {
        std::size_t count = 0;
        while (count + 1 < bars.size() && bars[count].partial == "pickup")
            ++count;
        return count;
    }

    // Needs every to be at least 1, which bar_start_markers checks, as it is used as a divisor.
    // With one pickup bar and every 4, the bars at indexes 1, 5 and 9 are marked.
    bool gets_bar_marker (const std::vector<Bar>& bars, std::size_t j, std::size_t pickups, const AddMarkersFromBars& command)
    {
        // Signature changes ignore both the step and the pickups. The first bar always counts, and
        // testing j == 0 first keeps j - 1 from being read there.
        if (command.signatureChangesOnly)
            return j == 0 || bars[j].num != bars[j - 1].num || bars[j].den != bars[j - 1].den;
        // Pickup bars are marked only when each bar is asked for. Returning here also keeps the
        // unsigned subtraction below from wrapping.
        if (j < pickups)
            return command.every == 1;
        return (static_cast<std::int64_t> (j - pickups)) % command.every == 0;
    }

    // Finds the run on the hit's lane whose time span holds the hit, with a small tolerance at
    // both ends. When there is none, the hit's own salience stands in.
    double run_salience (const StandoutHits& standout, const StandoutHit& hit)
    {
        for (const StandoutRun& run : standout.runs)
            if (run.lane == hit.lane && hit.t >= run.t0 - tolerance && hit.t <= run.t1 + tolerance)
                return run.salience;
        return hit.salience;
    }
} // namespace

//==============================================================================
std::string lane_display_name (std::string_view lane)
{
    // Asks hit_name about a hit with just its lane filled in, so lane names follow the same
    // wording as hit names.
    StandoutHit hit;
    hit.lane = std::string (lane);
    return hit_name (hit);
}

std::optional<std::string> lane_colour (std::string_view lane)
{
    const std::string hex = lane_colour_hex (lane);
    if (hex.empty())
        return std::nullopt;
    return "#" + hex;
}

// Both ends shift by the same tolerance, so back-to-back spans neither share a marker nor lose
// one. For 10 to 20, a marker at 10 is inside and one at 20 belongs to the next span.
std::vector<const Cue*> markers_between (const BeatMap& map, double a, double b)
{
    std::vector<const Cue*> inside;
    for (const Cue& cue : map.cues)
        if (cue.t >= a - tolerance && cue.t < b - tolerance)
            inside.push_back (&cue);
    std::stable_sort (inside.begin(), inside.end(), [] (const Cue* x, const Cue* y) { return x->t < y->t; });
    return inside;
}

//==============================================================================
AutoMarkerResult bar_start_markers (const BeatMap& map, const AddMarkersFromBars& command)
{
    const auto own_checks = [&] () -> std::string {
        if (command.every < 1 || command.every > most_bars_between)
            return "Every how many bars a marker is put must be a whole number from 1 on.";
        // The context has a grid and bar numbers only when the map has bars, so this check is what
        // allows the grid to be dereferenced below.
        if (map.bars->empty())
            return "This song has no bars, so there are no bar starts to put markers on.";
        return {};
    };
    return run_generator (map, command.form, own_checks, [&] (const MarkerRange& range, const MarkerContext& context, auto& candidates) {
        const auto& bars = *map.bars;
        const std::size_t pickups = pickup_bars (bars);
        for (std::size_t j = 0; j < bars.size(); ++j)
        {
            // The step is counted over all the song's bars before the range is applied, so
            // narrowing the range drops markers without moving the others.
            if (! gets_bar_marker (bars, j, pickups, command))
                continue;
            const double t = context.grid->bar_start (j);
            if (! range.contains (t))
                continue;
            MarkerCandidate c;
            c.t = t;
            c.src = "bars";
            // This value shows up only when the form's pattern uses {name}; the default patterns
            // read the bar's number or signature.
            c.name_value = "Bar " + std::to_string (context.bar_numbers[j]);
            c.bar = j;
            candidates.push_back (std::move (c));
        }
        return std::string (command.signatureChangesOnly ? "{signature}" : "Bar {bar}");
    });
}

AutoMarkerResult hit_markers (const BeatMap& map, const AddMarkersFromHits& command)
{
    const auto own_checks = [&] () -> std::string {
        if (! map.lanes->paramsId)
            return "This song has no detected hits (it was analysed without the hits lane), so there is nothing to make markers from. "
                   "Open its audio file to analyse it again.";
        if (! std::isfinite (command.level) || command.level < 0.0 || command.level > 1.0)
            return "The salience level must be from 0 to 1.";
        // A single unknown lane refuses the whole command, and the message names the first one
        // found.
        for (const std::string& lane : command.lanes)
            if (map.lanes->find (lane) == nullptr)
                return "'" + lane + "' is not a lane of this song.";
        return {};
    };
    return run_generator (map, command.form, own_checks, [&] (const MarkerRange& range, const MarkerContext& context, auto& candidates) {
        // An empty lane list means all lanes of the song.
        const StandoutHits standout = command.lanes.empty() ? standout_hits (*map.lanes, command.level)
                                                            : standout_hits (lanes_of (*map.lanes, command.lanes), command.level);
        for (const StandoutHit& hit : standout.hits)
        {
            // In start mode the first hit of a run speaks for the run and the later ones are
            // dropped. Hits with run_pos 0 belong to no run and stay. The range is tested
            // afterwards, so a run that begins before the range gets no marker, even if later hits
            // of it fall inside.
            const bool run_start = command.runs == HitRuns::start && hit.run_pos == 1;
            if (command.runs == HitRuns::start && hit.run_pos >= 2)
                continue;
            if (! range.contains (hit.t))
                continue;
            MarkerCandidate c;
            c.t = hit.t;
            c.src = "hits";
            c.lane = hit.lane;
            // A marker for a whole run carries the run's salience rather than that of its first
            // hit.
            c.salience = run_start ? run_salience (standout, hit) : hit.salience;
            c.colour = lane_colour (hit.lane);
            c.lane_value = lane_display_name (hit.lane);
            c.count_value = hit.run_pos > 0 ? std::to_string (hit.run_count) : "1";
            c.bar = context.bar_at (hit.t);
            c.name_value = run_start ? c.lane_value + " fill" : hit_fill_name (hit);
            candidates.push_back (std::move (c));
        }
        return std::string ("{name}");
    });
}

AutoMarkerResult similar_match_markers (const BeatMap& map, const AddMarkersFromMatches& command)
{
    const auto own_checks = [&] () -> std::string {
        // Non-finite ends are refused first, since a comparison with NaN would let them through. A
        // selection of zero length is refused as well.
        if (! std::isfinite (command.queryT0) || ! std::isfinite (command.queryT1) || command.queryT0 >= command.queryT1)
            return "The time selection the matches are like is not a time selection of the song (it ends before it starts).";
        if (command.matches.empty())
            return "No match is chosen, so there is nowhere to put a marker. Tick the matches you want, or use Add to all.";
        for (const MatchPoint& match : command.matches)
            if (! std::isfinite (match.t) || ! std::isfinite (match.score) || match.score < 0.0 || match.score > 1.0)
                return "A match needs a time and a score from 0 to 1, and one of those given has not.";
        return {};
    };
    // Counted inside the callback but stored in the result only after the run, because
    // finish_markers creates the result itself.
    std::int64_t outside = 0;
    bool copies = false;
    AutoMarkerResult result = run_generator (map, command.form, own_checks, [&] (const MarkerRange& range, const MarkerContext& context, auto& candidates) {
        // If copying is asked for but the selection holds no markers, the query is empty and each
        // match gets a plain "Similar" marker instead.
        const std::vector<const Cue*> query = command.copyQueryMarkers ? markers_between (map, command.queryT0, command.queryT1)
                                                                       : std::vector<const Cue*>();
        copies = ! query.empty();
        std::vector<MatchPoint> matches = command.matches;
        // Where markers from two matches land on the same time, the earlier match comes first,
        // since the later sorting by time is stable.
        std::stable_sort (matches.begin(), matches.end(), [] (const MatchPoint& a, const MatchPoint& b) { return a.t < b.t; });
        const double length = map.source.durationSec;

        // Places outside the song are counted, while places in the song but outside the range are
        // dropped without a count. In a song of 180 s, a place at 181 is counted as outside, and
        // one a hair past 180 within the tolerance is pulled back to 180.
        const auto place_marker = [&] (const MatchPoint& match, double place, const Cue* copied) {
            if (place < -tolerance || place > length + tolerance)
            {
                ++outside;
                return;
            }
            place = std::clamp (place, 0.0, length);
            if (! range.contains (place))
                return;
            MarkerCandidate c;
            c.t = place;
            c.src = "similar";
            c.score = match.score;
            c.score_value = py_fixed (match.score, 2);
            c.bar = context.bar_at (place);
            if (copied != nullptr)
            {
                c.name_value = copied->name;
                c.colour = copied->colour;
                c.note = cue_note (*copied);
            }
            else
                c.name_value = "Similar";
            candidates.push_back (std::move (c));
        };
        for (const MatchPoint& match : matches)
        {
            if (query.empty())
                place_marker (match, match.t, nullptr);
            // Each copy keeps its distance from the start of the selection. With a selection from
            // 10, a marker at 11.5 and a match at 40, the copy lands at 41.5.
            for (const Cue* marker : query)
                place_marker (match, match.t + (marker->t - command.queryT0), marker);
        }
        return std::string (copies ? "{name}" : "Similar {n}");
    });
    // A refused run keeps nothing but its message.
    if (result.message.empty())
        result.outside = outside;
    return result;
}

AutoMarkerResult section_start_markers (const BeatMap& map, const AddMarkersFromSections& command)
{
    const auto own_checks = [&] () -> std::string {
        if (map.sections.empty())
            return "This song has no sections yet, so there are no section starts to put markers on. Start one with S.";
        return {};
    };
    return run_generator (map, command.form, own_checks, [&] (const MarkerRange& range, const MarkerContext& context, auto& candidates) {
        for (const Section* section : context.sections)
        {
            if (! range.contains (section->t))
                continue;
            MarkerCandidate c;
            c.t = section->t;
            c.src = "sections";
            c.colour = section->colour;
            c.name_value = section->name;
            c.bar = context.bar_at (section->t);
            candidates.push_back (std::move (c));
        }
        return std::string ("{name}");
    });
}

AutoMarkerResult auto_markers (const BeatMap& map, const Command& command)
{
    // A command holds one kind at a time, so at most one of these tests succeeds and their order
    // does not matter.
    if (const auto* c = std::get_if<AddMarkersFromHits> (&command))
        return hit_markers (map, *c);
    if (const auto* c = std::get_if<AddMarkersFromMatches> (&command))
        return similar_match_markers (map, *c);
    if (const auto* c = std::get_if<AddMarkersFromBars> (&command))
        return bar_start_markers (map, *c);
    if (const auto* c = std::get_if<AddMarkersFromSections> (&command))
        return section_start_markers (map, *c);
    if (const auto* c = std::get_if<SuggestCues> (&command))
        return suggest_cues (map, *c);
    return {};
}

} // namespace velmora
