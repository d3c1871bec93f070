/*
 * Checks the form and the song's data first, then gathers the section starts and the earlier
 * suggestions, and scores candidates for fills, vocal edges and hits through one SuggestionRun.
 * Section starts bypass the ranking, while the scored kinds go through accept_by_density, which
 * hands out a limited number of places. finish_markers turns the accepted candidates into a
 * result, and match_earlier then compares it with the suggestions already in the range. Lists of
 * times must be sorted before use, because the lookups are binary searches.
 */
#include "core/markers/cue_suggestions.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/command_texts.h"
#include "core/grid/bar_spans.h"
#include "core/hits/standout_hits.h"
#include "core/hits/stored_lane_params.h"
#include "core/markers/marker_context.h"
#include "core/markers/marker_finishing.h"
#include "core/structure/section_naming.h"
#include "core/vocals/sung_spans.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velmora
{

namespace
{
    constexpr double tolerance = 1e-9;
    constexpr double fallback_bar_seconds = 2.0;
    // Just under 4 so that two suggestions 4 s apart pass even when rounding makes their
    // difference slightly smaller. The constants below that end in nines work the same way.
    constexpr double least_ranked_distance = 3.999999999;
    constexpr double density_window = 59.999999999;
    constexpr double least_sureness = 0.4;
    constexpr double energy_hit_level = 0.2;
    constexpr double least_big_strength = 0.499999999;
    constexpr double least_energy_rise = 0.099999999;
    constexpr double hihat_alone_factor = 0.5;
    constexpr double same_time = 1e-6;

    // The values are the ranking order: accept_by_density sorts by them first, so a fill is placed
    // before a vocal edge and a vocal edge before a hit, whatever their scores.
    enum Group : int { fill_group = 0, vocal_group = 1, hit_group = 2 };

    struct SectionStart
    {
        double t = 0.0;
        std::string name;
        std::optional<std::string> colour;
    };

    // Scores are compared only within a group, so salience, silence and energy rise can share one
    // field although their scales differ.
    struct ScoredSuggestion
    {
        MarkerCandidate candidate;
        int group = 0;
        double score = 0.0;
        std::uint64_t pair = 0; ///< the sung stretch of a vocal entry or exit
    };

    /** A sorted list of times and the question whether one lies less than d from a time. */
    bool any_within (const std::vector<double>& sorted, double t, double d)
    {
        // Both ends are strict, and callers add or take off tolerance to move that boundary. With
        // 10 and 14 in the list, t = 12 and d = 2 give false.
        const auto first = std::upper_bound (sorted.begin(), sorted.end(), t - d);
        return first != sorted.end() && *first < t + d;
    }

    // The map's own sections replace the detected ones completely. The flag becomes true only when
    // detected ones are used and at least one lies within the song.
    std::vector<SectionStart> suggestion_sections (const BeatMap& map, bool& detected)
    {
        std::vector<SectionStart> starts;
        detected = false;
        if (! map.sections.empty())
        {
            for (const Section* s : sections_by_time (map))
                starts.push_back ({ s->t, s->name, s->colour });
            return starts;
        }
        for (const DetectedSection& s : map.structure->sections)
            if (s.t >= 0.0 && s.t <= map.source.durationSec)
                starts.push_back ({ s.t, s.name, s.colour });
        std::stable_sort (starts.begin(), starts.end(), [] (const SectionStart& a, const SectionStart& b) { return a.t < b.t; });
        detected = ! starts.empty();
        return starts;
    }

    // Spans without a positive length are left out, and 2 s stands in when none remain.
    double median_bar_length (const std::vector<BarSpan>& spans)
    {
        std::vector<double> lengths;
        for (const BarSpan& span : spans)
            if (span.start < span.end)
                lengths.push_back (span.end - span.start);
        return lengths.empty() ? fallback_bar_seconds : py_median (std::move (lengths));
    }

    // Takes the last span in list order that starts before s, so the spans must ascend. A bar from
    // 10 to 12 gives 1 for s = 12. If that bar ended at 11 it would not reach s, and half of
    // bar_seconds is returned instead.
    double half_bar_before (const std::vector<BarSpan>& spans, double s, double bar_seconds)
    {
        const BarSpan* last = nullptr;
        for (const BarSpan& span : spans)
            if (span.start < s - tolerance)
                last = &span;
        if (last != nullptr && last->start < last->end && last->end >= s - tolerance)
            return (last->end - last->start) / 2.0;
        return bar_seconds / 2.0;
    }

    // The run must begin before the section start and end around it: with s = 12, a half bar of 1
    // and near_seconds of 0.5, an end from 11 to 12.5 qualifies.
    bool fill_leads_into (const StandoutRun& run, double s, double half_bar, double near_seconds)
    {
        return run.t0 < s - tolerance && run.t1 >= s - half_bar - tolerance && run.t1 <= s + near_seconds + tolerance;
    }

    /** The curve's values as 0 to 1 at its own points strictly between a and b. */
    double highest_point_between (const Curve& curve, double a, double b, double highest)
    {
        const std::size_t n = std::min (curve.t.size(), curve.v.bytes.size());
        const auto end = curve.t.begin() + static_cast<std::ptrdiff_t> (n);
        for (auto it = std::upper_bound (curve.t.begin(), end, a); it != end && *it < b; ++it)
            highest = std::max (highest, curve.v.bytes[static_cast<std::size_t> (it - curve.t.begin())] / 255.0);
        return highest;
    }

    /** Scores a hit by how much the song's energy rises across it: the peak within half a bar
        after it against the level half a bar before. */
    std::optional<double> score_by_rise (const Curve& energy, double t, double weight, bool hihat_alone, double bar_seconds)
    {
        // With 2 s bars, a hit at 10 compares the peak from 10 to 11 with the level at 9. A level
        // of 0.3 and a peak of 0.8 give a rise of 0.5, so a weight of 0.6 scores 0.3, or 0.15 for
        // a hi-hat alone.
        const double h = bar_seconds / 2.0;
        double peak = std::max (curve_value_at (energy, t + h), curve_value_at (energy, t));
        // Sampling the two ends alone would miss a peak between them.
        peak = highest_point_between (energy, t, t + h, peak);
        const double rise = peak - curve_value_at (energy, t - h);
        // The negated form also refuses a rise that is NaN.
        if (! (rise >= least_energy_rise))
            return std::nullopt;
        return weight * rise * (hihat_alone ? hihat_alone_factor : 1.0);
    }

    // Gives the k of density_allows; a value outside the enumerators counts as normal.
    std::int64_t density_windows (CueDensity density)
    {
        switch (density)
        {
            case CueDensity::few: return 1;
            case CueDensity::normal: return 2;
            case CueDensity::many: return 4;
        }
        return 2;
    }

    /** No two ranked suggestions closer than 4 s, and no span under 60 s holding more than k. */
    bool density_allows (double t, std::int64_t k, const std::vector<double>& accepted)
    {
        if (any_within (accepted, t, least_ranked_distance))
            return false;
        std::vector<double> with (accepted);
        const auto place = std::upper_bound (with.begin(), with.end(), t);
        const auto n = place - with.begin();
        with.insert (place, t);
        const auto size = static_cast<std::ptrdiff_t> (with.size());
        // Only groups of k + 1 neighbouring times that include the new one can newly break the
        // rule, so the loop starts k places before it. With k = 2 and 0 and 30 accepted, 50 is
        // refused because three times would span 50 s, while 60 passes.
        for (std::ptrdiff_t i = std::max<std::ptrdiff_t> (0, n - k); i <= n; ++i)
            if (i + k < size && with[static_cast<std::size_t> (i + k)] - with[static_cast<std::size_t> (i)] < density_window)
                return false;
        return true;
    }

    void insert_sorted (std::vector<double>& times, double t)
    {
        times.insert (std::upper_bound (times.begin(), times.end(), t), t);
    }

    bool same_optional (const std::optional<std::string>& a, const std::optional<std::string>& b)
    {
        return a.has_value() == b.has_value() && (! a || *a == *b);
    }

    // The time may differ by 1e-6 s and the colour in letter case. An earlier cue with a note does
    // not match, so it ends up in taken_away even when everything else agrees.
    bool same_suggestion (const ProposedMarker& proposed, const Cue& earlier)
    {
        return std::fabs (proposed.t - earlier.t) <= same_time && proposed.name == earlier.name
               && same_optional (upper_case_colour (proposed.colour), upper_case_colour (earlier.colour))
               && same_optional (proposed.suggestion, earlier.suggestion) && cue_note (earlier).empty();
    }

    // The name goes into name_value, from which finish_markers makes the final one by the pattern
    // "{name}".
    MarkerCandidate suggestion (double t, std::string name, std::optional<std::string> colour, std::string kind, const MarkerContext& context)
    {
        MarkerCandidate c;
        c.t = t;
        c.name_value = std::move (name);
        c.colour = std::move (colour);
        c.src = "suggested";
        c.suggestion = std::move (kind);
        c.bar = context.bar_at (t);
        return c;
    }

    /** Everything one run works from, gathered once. */
    struct SuggestionRun
    {
        // The references point at objects owned by suggest_cues or its caller, so a run must not
        // outlive that call.
        const BeatMap& map;
        const SuggestCues& command;
        const MarkerRange& range;
        const MarkerContext& context;
        const std::vector<SectionStart>& starts;
        const std::vector<BarSpan>& spans;
        // Holds the section starts this run proposes and the earlier section suggestions outside
        // the range. When section starts are not ticked, near_section therefore does not see the
        // song's own starts.
        std::vector<double> section_times; ///< E, ascending
        double bar_seconds = fallback_bar_seconds;
        // Shares its index with starts and is filled after construction, because it needs
        // bar_seconds.
        std::vector<double> halves; ///< the lead-in half bar of each section start

        bool near_section (double t, double d) const { return any_within (section_times, t, d); }

        // Gives at most one fill for each section start, the earliest run that leads into it. A
        // run that starts within nearSeconds of a time in section_times is passed over, the exact
        // distance included through the added tolerance.
        void add_fills (const StandoutHits& standout, std::vector<ScoredSuggestion>& out) const
        {
            const double near = command.form.nearSeconds;
            for (std::size_t i = 0; i < starts.size(); ++i)
            {
                const SectionStart& s = starts[i];
                const double half = halves[i];
                const StandoutRun* chosen = nullptr;
                for (const StandoutRun& run : standout.runs)
                    if (range.contains (run.t0) && ! near_section (run.t0, near + tolerance) && fill_leads_into (run, s.t, half, near)
                        && (chosen == nullptr || run.t0 < chosen->t0))
                        chosen = &run;
                if (chosen != nullptr)
                    out.push_back ({ suggestion (chosen->t0, "Fill", "#FFB6C1", "fill", context), fill_group, chosen->salience, 0 });
            }
        }

        // Keeps such runs out of the hits, even when fills are not ticked.
        bool leads_into_any (const StandoutRun& run) const
        {
            for (std::size_t i = 0; i < starts.size(); ++i)
                if (fill_leads_into (run, starts[i].t, halves[i], command.form.nearSeconds))
                    return true;
            return false;
        }

        void add_hits (std::vector<ScoredSuggestion>& out) const
        {
            const Curve& energy = map.structure->energy;
            std::vector<std::pair<double, double>> scored;
            if (energy.t.empty() || energy.v.bytes.empty())
            {
                // Without an energy curve no rise can be measured, so salience alone is the score
                // and runs give no hits.
                for (const StandoutHit& hit : standout_hits (*map.lanes, default_hit_level (*map.lanes)).hits)
                    if (hit.run_pos == 0)
                        scored.emplace_back (hit.t, hit.salience);
            }
            else
            {
                const StandoutHits standout = standout_hits (*map.lanes, energy_hit_level);
                // A run_pos of 0 means the hit belongs to no run. Hits inside runs are handled
                // below, where each run gives at most one.
                for (const StandoutHit& hit : standout.hits)
                    if (hit.run_pos == 0 && hit.strength >= least_big_strength)
                        if (const auto score = score_by_rise (energy, hit.t, hit.salience, hit.lane == "hihat" && hit.also.empty(), bar_seconds))
                            scored.emplace_back (hit.t, *score);
                for (const StandoutRun& run : standout.runs)
                {
                    if (leads_into_any (run))
                        continue;
                    const StandoutHit* strongest = nullptr;
                    const auto first = std::lower_bound (standout.hits.begin(), standout.hits.end(), run.t0 - tolerance,
                                                         [] (const StandoutHit& h, double t) { return h.t < t; });
                    // Of equally strong hits the earliest stays, because only a greater strength
                    // replaces it.
                    for (auto it = first; it != standout.hits.end() && it->t <= run.t1 + tolerance; ++it)
                        if (it->run_pos != 0 && it->lane == run.lane && (strongest == nullptr || it->strength > strongest->strength))
                            strongest = &*it;
                    if (strongest != nullptr && strongest->strength >= least_big_strength)
                        if (const auto score = score_by_rise (energy, strongest->t, run.salience, false, bar_seconds))
                            scored.emplace_back (strongest->t, *score);
                }
            }
            // A hit less than one bar from a time in section_times is dropped, while one exactly a
            // bar away stays.
            for (const auto& [t, score] : scored)
                if (range.contains (t) && ! near_section (t, bar_seconds - tolerance))
                    out.push_back ({ suggestion (t, "Hit", "#FFFFFF", "hit", context), hit_group, score, 0 });
        }

        // Keeps at most one entry and one exit between two section starts, the edge with the
        // longest silence; on a tie the first one stays.
        void add_vocals (std::vector<ScoredSuggestion>& out) const
        {
            const auto& beats = *map.beats;
            std::vector<double> beat_times;
            beat_times.reserve (beats.size());
            for (const Beat& beat : beats)
                beat_times.push_back (beat.t);
            const double start = beats.empty() ? 0.0 : beats.front().t;
            const double end = beats.empty() ? map.source.durationSec : beats.back().t;

            std::map<std::pair<std::size_t, bool>, SungEdge> kept;
            for (const SungEdge& edge : sung_spans (map.vocals->passages, bar_seconds, start, end, beat_times))
            {
                // Tested before the edges compete, so one next to a section cannot push out
                // another that is usable.
                if (near_section (edge.time, bar_seconds - tolerance))
                    continue;
                // The number of starts at or before the edge identifies its section: with starts
                // at 0 and 30, an edge at 40 gets 2.
                const auto before = static_cast<std::size_t> (
                    std::count_if (starts.begin(), starts.end(), [&edge] (const SectionStart& s) { return s.t <= edge.time + tolerance; }));
                const auto [it, fresh] = kept.try_emplace ({ before, edge.entry }, edge);
                if (! fresh && edge.silence > it->second.silence)
                    it->second = edge;
            }
            // The range is tested only after the competition, so an edge outside it with a longer
            // silence still displaces one inside.
            for (const auto& [key, edge] : kept)
                if (range.contains (edge.time))
                    out.push_back ({ suggestion (edge.time, edge.entry ? "Vocals in" : "Vocals out", "#5CE1E6", edge.entry ? "vocal_in" : "vocal_out",
                                                 context),
                                     vocal_group, edge.silence, edge.span });
        }
    };

    /** The ranked suggestions that the density rule accepts, in acceptance order. */
    std::vector<MarkerCandidate> accept_by_density (std::vector<ScoredSuggestion> ranked, std::vector<double> accepted, std::int64_t k)
    {
        // Candidates that come first keep their places and are not given up for later ones; equal
        // scores go to the earlier time.
        std::stable_sort (ranked.begin(), ranked.end(), [] (const ScoredSuggestion& a, const ScoredSuggestion& b) {
            if (a.group != b.group)
                return a.group < b.group;
            if (a.score != b.score)
                return a.score > b.score;
            return a.candidate.t < b.candidate.t;
        });
        std::vector<bool> used (ranked.size(), false);
        std::vector<MarkerCandidate> chosen;
        for (std::size_t i = 0; i < ranked.size(); ++i)
        {
            if (used[i])
                continue;
            used[i] = true;
            // An entry and an exit of the same sung stretch are accepted together or not at all.
            // Marking the partner as used keeps it from being tried alone after the pair is
            // refused.
            std::optional<std::size_t> partner;
            if (ranked[i].group == vocal_group)
                for (std::size_t j = i + 1; j < ranked.size() && ! partner; ++j)
                    if (! used[j] && ranked[j].group == vocal_group && ranked[j].pair == ranked[i].pair)
                    {
                        partner = j;
                        used[j] = true;
                    }
            const double t = ranked[i].candidate.t;
            if (! density_allows (t, k, accepted))
                continue;
            if (partner)
            {
                // The trial copy becomes the real list only when both fit. With k = 2 and 0
                // accepted, an entry at 20 fits, but its exit at 45 would put three times within
                // 45 s, so neither is added.
                std::vector<double> with (accepted);
                insert_sorted (with, t);
                if (! density_allows (ranked[*partner].candidate.t, k, with))
                    continue;
                insert_sorted (with, ranked[*partner].candidate.t);
                accepted = std::move (with);
                chosen.push_back (std::move (ranked[i].candidate));
                chosen.push_back (std::move (ranked[*partner].candidate));
                continue;
            }
            insert_sorted (accepted, t);
            chosen.push_back (std::move (ranked[i].candidate));
        }
        return chosen;
    }

    /** Keeps the earlier suggestions that the run would make again and lists the others. */
    void match_earlier (AutoMarkerResult& result, const std::vector<const Cue*>& earlier)
    {
        // An earlier cue can match only one proposal, so two equal proposals need two earlier cues
        // to count as unchanged.
        std::vector<bool> matched (earlier.size(), false);
        std::vector<ProposedMarker> kept;
        for (ProposedMarker& proposed : result.markers)
        {
            const auto first = std::lower_bound (earlier.begin(), earlier.end(), proposed.t - same_time,
                                                 [] (const Cue* c, double t) { return c->t < t; });
            bool found = false;
            for (auto it = first; it != earlier.end() && (*it)->t <= proposed.t + same_time && ! found; ++it)
            {
                const auto k = static_cast<std::size_t> (it - earlier.begin());
                if (! matched[k] && same_suggestion (proposed, **it))
                    found = matched[k] = true;
            }
            if (! found)
            {
                kept.push_back (std::move (proposed));
                continue;
            }
            ++result.unchanged;
            // The proposal leaves the list, so the count that included it must drop by one to stay
            // in step.
            --(proposed.near ? result.nearby : result.added);
        }
        result.markers = std::move (kept);
        for (std::size_t k = 0; k < earlier.size(); ++k)
            if (! matched[k])
                result.taken_away.push_back ({ earlier[k]->id, earlier[k]->t, earlier[k]->name, earlier[k]->colour });
    }
} // namespace

std::optional<CueDensity> parse_cue_density (std::string_view text)
{
    if (text == "few")
        return CueDensity::few;
    if (text == "normal")
        return CueDensity::normal;
    if (text == "many")
        return CueDensity::many;
    return std::nullopt;
}

AutoMarkerResult suggest_cues (const BeatMap& map, const SuggestCues& command)
{
    const MarkerForm& form = command.form;
    if (std::string refusal = check_marker_form (form); ! refusal.empty())
        return refused_result (std::move (refusal));
    if (! command.sections && ! command.fills && ! command.hits && ! command.vocals)
        return refused_result ("Tick at least one kind of marker: section starts, fills, big hits or vocals in / out.");
    const MarkerRange range = resolve_range (map, form);
    if (! range.error.empty())
        return refused_result (range.error);

    bool detected = false;
    const std::vector<SectionStart> starts = suggestion_sections (map, detected);
    const bool lanes = map.lanes->paramsId.has_value();
    const bool fills_or_hits = command.fills || command.hits;
    const bool has_vocals = map.vocals->version > 0;
    // The lowest density skips vocals further down, so low sureness is not reported there.
    const bool uncertain = command.vocals && has_vocals && map.vocals->sure < least_sureness && command.density != CueDensity::few;
    const bool vocals_usable = command.vocals && has_vocals && ! uncertain;
    const bool no_hit_lanes = fills_or_hits && ! lanes;
    const bool no_vocals = command.vocals && ! has_vocals;

    if (! lanes && ! command.sections && ! vocals_usable)
        return refused_result ("This song has no detected hits (it was analysed without the hits lane), so there is no fill or hit to put a "
                               "marker on. Tick Section starts, or Re-analyse the song (right-click in the section band) to find its hits.");
    // Ticked fills do not prevent this refusal: a fill needs a section start to lead into, so
    // without starts only hits or vocals can give anything.
    if (starts.empty() && ! (command.hits && lanes) && ! vocals_usable)
    {
        std::string text = "This song has no sections, and none were detected, so there is no section start to put a marker on. Detect "
                           "sections finds the song's sections (right-click in the section band).";
        if (no_hit_lanes)
            text += " And it has no detected hits (it was analysed without the hits lane), so no fill or hit can be suggested.";
        AutoMarkerResult refused = refused_result (std::move (text));
        refused.no_sections = true;
        refused.no_hit_lanes = no_hit_lanes;
        refused.no_vocals = no_vocals;
        refused.vocals_uncertain = uncertain;
        return refused;
    }

    // Suggestions inside the range are up for replacement. Those outside remain and still
    // constrain the run: section ones through near_section, the others by taking up places in the
    // density rule.
    std::vector<const Cue*> earlier;
    std::set<std::int64_t> excluded;
    std::vector<double> section_times;
    std::vector<double> other_times;
    for (const Cue& cue : map.cues)
    {
        if (cue.src != "suggested")
            continue;
        if (range.contains (cue.t))
        {
            earlier.push_back (&cue);
            excluded.insert (cue.id);
        }
        else if (cue.suggestion == "section")
            section_times.push_back (cue.t);
        else
            other_times.push_back (cue.t);
    }
    // match_earlier finds its candidates in this list by a binary search on time.
    std::stable_sort (earlier.begin(), earlier.end(), [] (const Cue* a, const Cue* b) { return a->t < b->t; });
    std::sort (other_times.begin(), other_times.end());

    // Without the exclusion, a suggestion made again would be flagged as near its own earlier
    // marker.
    const ExistingMarkers existing = existing_markers (map, excluded);
    MarkerContext context (map);
    // Needed before finishing, because section_name_at prefers these names to the map's own and so
    // can also answer with detected sections.
    for (const SectionStart& s : starts)
        context.section_names.emplace_back (s.t, s.name);
    const std::vector<BarSpan> spans = context.grid ? bar_spans (*context.grid) : std::vector<BarSpan>();

    std::vector<MarkerCandidate> accepted;
    // Section starts are accepted directly, and the density rule neither limits nor counts them.
    if (command.sections)
        for (const SectionStart& s : starts)
            if (range.contains (s.t))
            {
                accepted.push_back (suggestion (s.t, s.name, s.colour ? s.colour : section_colour (s.name), "section", context));
                section_times.push_back (s.t);
            }
    std::sort (section_times.begin(), section_times.end());

    SuggestionRun run { map, command, range, context, starts, spans, std::move (section_times), median_bar_length (spans), {} };
    for (const SectionStart& s : starts)
        run.halves.push_back (half_bar_before (spans, s.t, run.bar_seconds));
    std::vector<ScoredSuggestion> ranked;
    if (lanes && command.fills)
        run.add_fills (standout_hits (*map.lanes, default_hit_level (*map.lanes)), ranked);
    if (lanes && command.hits)
        run.add_hits (ranked);
    if (vocals_usable && command.density != CueDensity::few)
        run.add_vocals (ranked);
    // Seeding with other_times makes new suggestions keep their distance from those left just
    // outside the range.
    for (MarkerCandidate& c : accept_by_density (std::move (ranked), std::move (other_times), density_windows (command.density)))
        accepted.push_back (std::move (c));

    AutoMarkerResult result = finish_markers (map, form, "{name}", std::move (accepted), context, range, existing);
    // Set before the message is tested, so a refusal from finish_markers carries these facts too.
    result.no_sections = starts.empty();
    result.detected_sections = detected;
    result.no_hit_lanes = no_hit_lanes;
    result.no_vocals = no_vocals;
    result.vocals_uncertain = uncertain;
    if (! result.message.empty())
        return result;
    match_earlier (result, earlier);
    return result;
}

} // namespace velmora
