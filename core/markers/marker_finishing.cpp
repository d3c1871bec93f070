/*
 * Checks what a marker form asks for, works out the stretch of the song it covers, and turns raw
 * candidates into ordered, coloured, named and counted markers. Faults in the form or the range
 * travel as sentences, and an empty string means there is none, so callers test the text before
 * going on. The ascending times from existing_markers feed the near test in finish_markers, and
 * the excluded ids stored with them also steer the numbering. Nothing here changes the map.
 */
#include "core/markers/marker_finishing.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/hex_colour.h"
#include "core/editing/command_options.h"
#include "core/markers/marker_context.h"
#include "core/markers/marker_names.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double tolerance = 1e-9;
    constexpr double most_near_seconds = 10.0;
    constexpr std::size_t name_shown_bytes = 40;

    // UTF-8 validity is tested first because the length limit counts code points. The control test
    // works on single bytes, which cannot hit part of a multi-byte character, since those bytes
    // are all 128 or higher.
    std::string pattern_refusal (std::string_view pattern)
    {
        if (! is_valid_utf8 (pattern))
            return "The name pattern is not readable text (it is not UTF-8).";
        if (std::any_of (pattern.begin(), pattern.end(), [] (char c) {
                const auto byte = static_cast<unsigned char> (c);
                return byte < 32 || byte == 127;
            }))
            return "The name pattern cannot hold a line break or another control character.";
        if (utf8_length (pattern) > most_name_characters)
            return "The name pattern is longer than " + std::to_string (most_name_characters) + " characters.";
        return {};
    }

    /** Where the running number starts: continuing the map's names only for a pattern whose
        sole field is {n}, since any other field makes the names differ anyway. */
    std::int64_t start_number (const BeatMap& map, std::string_view pattern, const std::set<std::int64_t>& excluded)
    {
        // These are the keys candidate_name fills, apart from n. A key added there belongs here
        // too, or a pattern using it would continue old numbers instead of starting at 1. "Similar
        // {n}" after a marker named "Similar 4" starts at 5, while "{lane} {n}" starts at 1.
        static constexpr std::array<std::string_view, 7> others { "name", "lane", "count", "bar", "signature", "section", "score" };
        if (! pattern_has (pattern, "n") || std::any_of (others.begin(), others.end(), [pattern] (auto key) { return pattern_has (pattern, key); }))
            return 1;
        return next_name_number (map, pattern, excluded);
    }

    // Needs ascending times. The first time at or after t - s decides alone: if it lies past t +
    // s, so do all later ones. With times 1.0 and 4.0, t 3.8 and s 0.5, the search finds 4.0,
    // which is within 4.3. Both ends count, so s = 0 still matches an equal time.
    bool near_existing (const std::vector<double>& times, double t, double s)
    {
        const auto first = std::lower_bound (times.begin(), times.end(), t - s);
        return first != times.end() && *first <= t + s;
    }

    std::string candidate_name (std::string_view pattern, const MarkerCandidate& c, std::int64_t n, const MarkerContext& context)
    {
        // The name fields are string views, so these strings need to be named locals that live
        // until the expansion has returned.
        const std::string number = std::to_string (n);
        const std::string bar = c.bar && *c.bar < context.bar_numbers.size() ? std::to_string (context.bar_numbers[*c.bar]) : std::string();
        const std::string signature = context.signature_of (c.bar);
        const std::string section = context.section_name_at (c.t);
        return expand_name_pattern (pattern, { { "n", number },
                                               { "name", c.name_value },
                                               { "lane", c.lane_value },
                                               { "count", c.count_value },
                                               { "bar", bar },
                                               { "signature", signature },
                                               { "section", section },
                                               { "score", c.score_value } });
    }
} // namespace

bool MarkerRange::contains (double t) const noexcept
{
    // Written as a negated comparison so that a NaN time is refused as well.
    if (! (t >= t0 - tolerance))
        return false;
    // An excluded end moves inward by the tolerance, just as the start moves outward. A time a
    // hair before 30 s therefore falls to the section starting at 30 and not also to the one
    // ending there.
    return end_included ? t <= t1 + tolerance : t < t1 - tolerance;
}

std::string check_marker_form (const MarkerForm& form)
{
    // The finite test is needed because NaN would pass both comparisons.
    if (! std::isfinite (form.nearSeconds) || form.nearSeconds < 0.0 || form.nearSeconds > most_near_seconds)
        return "The distance within which a marker counts as already there must be from 0 to " + py_fixed (most_near_seconds, 0) + " seconds.";
    if (! form.pattern.empty())
        if (std::string refusal = pattern_refusal (form.pattern); ! refusal.empty())
            return refusal;
    if (form.colouring == Colouring::one)
    {
        if (! form.colour)
            return "One colour for all was asked for, and none was given.";
        if (! is_hex_colour (*form.colour))
            return "'" + *form.colour + "' is not a colour. A colour is written #RRGGBB, for example #E69F00.";
    }
    if (form.firstId < 0)
        return "A marker cannot have the id " + std::to_string (form.firstId) + "; ids start at 1.";
    return {};
}

MarkerRange resolve_range (const BeatMap& map, const MarkerForm& form)
{
    MarkerRange range;
    range.t1 = map.source.durationSec;
    if (form.section)
    {
        // Time order makes the following entry the section that ends this one. If both start at
        // the same time, the excluded end leaves a range that contains nothing, though no error is
        // set.
        const auto sections = sections_by_time (map);
        const auto found = std::find_if (sections.begin(), sections.end(), [&form] (const Section* s) { return s->id == *form.section; });
        if (found == sections.end())
        {
            range.error = "There is no section with id " + std::to_string (*form.section) + ".";
            return range;
        }
        range.t0 = (*found)->t;
        if (std::next (found) != sections.end())
        {
            range.t1 = (*std::next (found))->t;
            range.end_included = false;
        }
    }
    // Without this test a NaN bound would be ignored silently, since the comparisons below are
    // false for it.
    if ((form.t0 && ! std::isfinite (*form.t0)) || (form.t1 && ! std::isfinite (*form.t1)))
    {
        range.error = "The range needs times, and what it was given is not a number.";
        return range;
    }
    if (form.t0 && *form.t0 > range.t0)
        range.t0 = *form.t0;
    // The form can narrow the range but not widen it. For a section from 10 to 20, a t1 of 15 ends
    // the range at 15 inclusive, while a t1 of 20 or more leaves 20 excluded.
    if (form.t1 && *form.t1 < range.t1)
    {
        range.t1 = *form.t1;
        range.end_included = true;
    }
    if (range.t0 > range.t1)
        range.error = "The range ends (" + py_fixed (range.t1, 3) + " s) before it starts (" + py_fixed (range.t0, 3)
                      + " s), so there is nowhere to put a marker.";
    return range;
}

ExistingMarkers existing_markers (const BeatMap& map, const std::set<std::int64_t>& excluded)
{
    ExistingMarkers existing;
    existing.excluded = excluded;
    existing.times.reserve (map.cues.size());
    for (const Cue& cue : map.cues)
        if (! excluded.contains (cue.id))
            existing.times.push_back (cue.t);
    // near_existing searches by halves and depends on this order.
    std::sort (existing.times.begin(), existing.times.end());
    return existing;
}

AutoMarkerResult finish_markers (const BeatMap& map, const MarkerForm& form, std::string_view default_pattern,
                                 std::vector<MarkerCandidate> candidates, const MarkerContext& context, const MarkerRange& range,
                                 const ExistingMarkers& existing)
{
    AutoMarkerResult result;
    result.t0 = range.t0;
    result.t1 = range.t1;
    // Sorting comes before naming so that running numbers rise with time. Candidates at equal
    // times keep the order their generator gave them.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const MarkerCandidate& a, const MarkerCandidate& b) { return a.t < b.t; });

    const std::string_view pattern = form.pattern.empty() ? default_pattern : std::string_view (form.pattern);
    std::int64_t n = start_number (map, pattern, existing.excluded);
    result.markers.reserve (candidates.size());
    for (MarkerCandidate& c : candidates)
    {
        // Candidates are compared with the map's markers, not with each other, so two close
        // candidates can both be added.
        c.near = form.near == NearMarkers::skip && near_existing (existing.times, c.t, form.nearSeconds);
        // Any other colouring keeps the colour the generator chose.
        if (form.colouring == Colouring::none)
            c.colour.reset();
        else if (form.colouring == Colouring::one)
            c.colour = form.colour;

        // A near candidate is named too, but it does not use up its number. Starting at 3, a near
        // candidate and the added one after it are both given 3, and the next gets 4.
        c.name = candidate_name (pattern, c, n, context);
        // The pattern's own length was checked earlier, but field values can stretch the finished
        // name. The limit applies to near candidates as well, and the markers built so far are
        // dropped.
        if (utf8_length (c.name) > most_name_characters)
            return refused_result ("The name '" + std::string (utf8_prefix (c.name, name_shown_bytes)) + "...' would be longer than "
                                   + std::to_string (most_name_characters) + " characters. Use a shorter pattern.");
        if (c.near)
            ++result.nearby;
        else
        {
            ++result.added;
            ++n;
        }
        // Near markers stay in the list, flagged, so its size is added plus nearby. The cast keeps
        // the ProposedMarker part and leaves the values that served only the naming behind.
        result.markers.push_back (std::move (static_cast<ProposedMarker&> (c)));
    }
    return result;
}

AutoMarkerResult refused_result (std::string message)
{
    AutoMarkerResult result;
    result.message = std::move (message);
    return result;
}

} // namespace velmora
