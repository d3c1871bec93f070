/*
 * Builds the English sentences that tell the user what an automatic-marker command would do, did,
 * or why it did nothing. Three functions serve three stages: preview_summary_text before the
 * markers are added, added_markers_text afterwards, and nothing_added_text when a command leaves
 * the map without new markers. They only read the result and the command and return new strings,
 * so no state is shared. Cue suggestions take their own wording in each of them, and the preview
 * hands them on to suggestion_summary_text. Optional fragments begin with their own blank or are
 * empty, which lets them be appended to a finished sentence.
 */
#include "core/markers/marker_reports.h"

#include "core/hits/hit_names.h"
#include "core/markers/marker_generators.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/text_helpers.h"

#include <array>
#include <utility>

namespace velmora
{

namespace
{
    // A negative count becomes 0 here, because the conversion to unsigned would otherwise turn -1
    // into a huge number.
    std::uint64_t count_of (std::int64_t n)
    {
        return n > 0 ? static_cast<std::uint64_t> (n) : 0;
    }

    // Each command alternative is tested at compile time for a member called form, so a new
    // command type that has one is picked up without a change here. The pointer refers into the
    // command and lasts only as long as it does; it is null for alternatives without a form.
    const MarkerForm* form_of (const Command& command)
    {
        return std::visit ([] (const auto& c) -> const MarkerForm* {
            if constexpr (requires { c.form; })
                return &c.form;
            else
                return nullptr;
        }, command);
    }

    std::string near_text (const MarkerForm& form)
    {
        // The distance is kept in seconds and shown in whole milliseconds: 0.05 gives "50 ms".
        return py_fixed (form.nearSeconds * 1000.0, 0) + " ms";
    }

    /** "the one place already has" / "all 4 places already have" + " a marker within D". */
    std::string every_place_near (std::size_t proposed, std::string_view distance)
    {
        const std::string places = proposed == 1 ? "the one place already has" : "all " + std::to_string (proposed) + " places already have";
        return places + " a marker within " + std::string (distance);
    }

    std::string left_alone_sentence (std::int64_t nearby, std::string_view distance)
    {
        // Zero or less gives an empty string, so callers can append the result unconditionally.
        // For 3 places and "50 ms" the text is " 3 places have a marker within 50 ms already and
        // are left alone.", with the leading blank that separates it from the sentence before.
        if (nearby <= 0)
            return {};
        return " " + count_text (count_of (nearby), "place has", "places have") + " a marker within " + std::string (distance) + " already and "
               + (nearby == 1 ? "is" : "are") + " left alone.";
    }

    std::string vocals_note (int vocals_reason)
    {
        if (vocals_reason == 1)
            return " No vocals in this map (finding them is off in Settings).";
        if (vocals_reason == 2)
            return " No vocals in this map (the vocal model is missing or failed).";
        return " No vocals in this map (Re-analyse finds them).";
    }
} // namespace

std::string nothing_added_text (const AutoMarkerResult& result, const Command* command)
{
    // A message in the result outranks the reasons worked out below.
    if (! result.message.empty())
        return result.message;
    const bool suggestions = command != nullptr && std::holds_alternative<SuggestCues> (*command);
    // This must come before the checks on the markers, since unchanged suggestions would otherwise
    // be reported as nothing found or as places already taken.
    if (suggestions && result.unchanged > 0)
        return "The suggestions in the range chosen are up to date (they are the markers it would suggest again), so no marker was added.";
    if (result.markers.empty())
    {
        if (suggestions)
            return "There is nothing to suggest in the range chosen (no section starts there, and no fill or hit stands out), so no marker was added.";
        if (const auto* hits = command != nullptr ? std::get_if<AddMarkersFromHits> (command) : nullptr)
            return "No hit stands out at sensitivity " + std::to_string (hit_level_percent (hits->level))
                   + " in the lanes and the range chosen, so no marker was added. Raise Sensitivity for more hits.";
        if (const auto* bars = command != nullptr ? std::get_if<AddMarkersFromBars> (command) : nullptr)
            return bars->signatureChangesOnly ? "The time signature does not change in the range chosen, so no marker was added."
                                              : "No bar starts in the range chosen, so no marker was added.";
        // With no markers left, a count of places outside the song tells matches that were dropped
        // there from matches that missed the chosen range.
        if (command != nullptr && std::holds_alternative<AddMarkersFromMatches> (*command))
            return result.outside > 0 ? "Every marker would fall outside the song, so no marker was added."
                                      : "None of the matches lies in the range chosen, so no marker was added.";
        return "No section starts in the range chosen, so no marker was added.";
    }
    // From here on the result holds proposed places. The code does not look at their near flags,
    // so the wording is right only when the caller knows that nothing was added.
    const MarkerForm* form = command != nullptr ? form_of (*command) : nullptr;
    const std::string distance = form != nullptr ? near_text (*form) : "a short time";
    const std::size_t n = result.markers.size();
    const std::string places = n == 1 ? "The one place has" : "All " + std::to_string (n) + " places have";
    return places + " a marker within " + distance + " already, so no " + (suggestions ? "cue" : "marker") + " was added.";
}

void append_count (std::string& text, std::uint64_t count, std::string_view singular, std::string_view plural)
{
    // Returning before the separator is written means a kind with no markers leaves no stray
    // comma.
    if (count == 0)
        return;
    if (! text.empty())
        text += ", ";
    text += count_text (count, singular, plural);
}

std::string suggested_kinds_text (const AutoMarkerResult& result)
{
    struct Kind
    {
        std::string_view suggestion, singular, plural;
    };
    // The order of this table is the order of the kinds in the text. The vocal entries repeat one
    // wording because it does not change with the count.
    static constexpr std::array<Kind, 5> kinds { {
        { "section", "section start", "section starts" },
        { "fill", "fill", "fills" },
        { "hit", "hit", "hits" },
        { "vocal_in", "Vocals in", "Vocals in" },
        { "vocal_out", "Vocals out", "Vocals out" },
    } };
    std::string text;
    for (const Kind& kind : kinds)
    {
        std::uint64_t count = 0;
        // Markers flagged as near are skipped, as they are not going to be added. A marker whose
        // suggestion is missing from the table is counted under no kind, so a new kind needs a row
        // there.
        for (const ProposedMarker& marker : result.markers)
            if (! marker.near && marker.suggestion == kind.suggestion)
                ++count;
        append_count (text, count, kind.singular, kind.plural);
    }
    return text;
}

std::string hit_lanes_text (const Command& command)
{
    const auto* hits = std::get_if<AddMarkersFromHits> (&command);
    if (hits == nullptr)
        return {};
    // An empty list of lanes stands for no restriction, not for no lanes.
    if (hits->lanes.empty())
        return "From every lane, the full mix too.";
    std::string names;
    const std::size_t n = hits->lanes.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // The last name is joined by " and ", earlier ones by a comma: with three lanes, i = 1
        // writes ", " and i = 2 writes " and ".
        if (i > 0)
            names += i + 1 == n ? " and " : ", ";
        names += hits->lanes[i] == "all" ? "Full mix" : lane_display_name (hits->lanes[i]);
    }
    return "From the " + std::string (n == 1 ? "lane " : "lanes ") + names + ".";
}

std::string suggestion_summary_text (const AutoMarkerResult& result, std::string_view distance, int vocals_reason)
{
    // Worked out once here because two of the three cases below end with it.
    const std::string left_alone = left_alone_sentence (result.nearby, distance);
    const std::uint64_t taken = result.taken_away.size();
    std::string text;
    if (result.added > 0)
    {
        // With 3 added and 2 taken away this reads "3 markers would be added (2 section starts, 1
        // fill), 2 earlier suggestions replaced."; the full stop comes last so that the
        // replacement can still join the sentence.
        text = count_text (count_of (result.added), "marker", "markers") + " would be added (" + suggested_kinds_text (result) + ")";
        if (taken > 0)
            text += ", " + count_text (taken, "earlier suggestion", "earlier suggestions") + " replaced";
        text += "." + left_alone;
    }
    else if (taken == 0)
    {
        // Unchanged suggestions are tested first, because the list of markers may be empty in that
        // case too and would then read as nothing to suggest.
        if (result.unchanged > 0)
            text = "Nothing more to add: the suggestions are up to date.";
        else if (result.markers.empty())
            text = "Nothing to suggest in the range chosen: no section starts there, and no fill or hit stands out.";
        else
            text = "Nothing more to add: " + every_place_near (result.markers.size(), distance) + ".";
    }
    else
        text = "No marker would be added; " + count_text (taken, "earlier suggestion", "earlier suggestions") + " would go." + left_alone;

    // The notes from here on follow whichever main sentence was chosen, and each begins with its
    // own blank.
    if (result.no_hit_lanes)
        text += " No hit lanes in this map, so no fill or hit (Re-analyse finds them).";
    // Missing vocals and uncertain vocals exclude each other here, so at most one note about
    // vocals appears.
    if (result.no_vocals)
        text += vocals_note (vocals_reason);
    else if (result.vocals_uncertain)
        text += " No vocals in / out: the singing found is too uncertain.";
    if (result.no_sections)
        text += " No sections yet: Detect sections finds them.";
    else if (result.detected_sections)
        text += " Section starts: the sections Velmora detected.";
    return text;
}

std::string preview_summary_text (const AutoMarkerResult& result, const Command& command, int vocals_reason)
{
    if (! result.message.empty())
        return result.message;
    // Empty for commands other than those that take markers from hits, which is why it is tested
    // before a blank and the text are appended.
    const std::string lanes = hit_lanes_text (command);
    const MarkerForm* form = form_of (command);
    // A command without a form is described with the distance a default MarkerForm holds, so the
    // sentence still names a number.
    const std::string distance = form != nullptr ? near_text (*form) : near_text (MarkerForm {});
    if (std::holds_alternative<SuggestCues> (command))
        return suggestion_summary_text (result, distance, vocals_reason);

    if (result.added > 0)
    {
        std::string text = count_text (count_of (result.added), "marker", "markers") + " would be added.";
        text += left_alone_sentence (result.nearby, distance);
        if (! lanes.empty())
            text += " " + lanes;
        return text;
    }
    if (result.markers.empty())
    {
        if (const auto* hits = std::get_if<AddMarkersFromHits> (&command))
            return "No hit stands out at sensitivity " + std::to_string (hit_level_percent (hits->level))
                   + " in the lanes and the range chosen. Raise Sensitivity for more hits. " + lanes;
        if (const auto* bars = std::get_if<AddMarkersFromBars> (&command))
            return bars->signatureChangesOnly ? "The time signature does not change in the range chosen." : "No bar starts in the range chosen.";
        return "No section starts in the range chosen.";
    }
    // Reached when places were proposed but none would be added, so the number of proposed markers
    // is the number of places already taken.
    return "Nothing more to add: " + every_place_near (result.markers.size(), distance) + ".";
}

std::string added_markers_text (const Command& command, std::uint64_t added, std::uint64_t nearby, std::uint64_t taken_away)
{
    if (std::holds_alternative<SuggestCues> (command))
    {
        // Removals alone need their own sentence, since "Added 0 markers, replacing" would
        // mislead.
        if (added == 0 && taken_away > 0)
            return "Took away " + count_text (taken_away, "earlier suggestion", "earlier suggestions") + "; no marker was added. Ctrl+Z brings them back.";
        // The parts build up in order, for example "Added 3 markers, replacing 2 earlier
        // suggestions; 1 place had a marker already. Ctrl+Z takes them all back."
        std::string text = "Added " + count_text (added, "marker", "markers");
        if (taken_away > 0)
            text += ", replacing " + count_text (taken_away, "earlier suggestion", "earlier suggestions");
        if (nearby > 0)
            text += "; " + count_text (nearby, "place", "places") + " had a marker already";
        return text + ". Ctrl+Z takes them all back.";
    }
    const char* from = std::holds_alternative<AddMarkersFromHits> (command) ? "hits" : std::holds_alternative<AddMarkersFromBars> (command) ? "bars" : "sections";
    std::string text = "Added " + count_text (added, "marker", "markers") + " from " + from;
    if (nearby > 0)
        text += "; " + count_text (nearby, "place", "places") + " had one already";
    return text + ". Ctrl+Z takes them all back.";
}

} // namespace velmora
