/*
 * Translates the panel's stored settings and the editor's selection into one command, or into a
 * sentence saying why there is none. The settings common to the marker kinds are converted first,
 * then the chosen range narrows them, and last the kind decides which command carries them. The
 * first obstacle met ends the work with its refusal. A separate step turns a computed result into
 * sorted preview rows, and neither step changes the model.
 */
#include "core/editor/auto_marker_command.h"

#include "core/editor/editor_model.h"

#include <algorithm>

namespace velmora
{

namespace
{
    // A stored setting outside its range takes its default, so an old or edited settings
    // file cannot make a command the panel never offers.
    std::int32_t in_range (std::int32_t value, std::int32_t highest, std::int32_t fallback)
    {
        return value >= 0 && value <= highest ? value : fallback;
    }

    // Fills in what the marker kinds share; auto_marker_command adds the section or the times
    // afterwards. Whole numbers are checked before the cast, because a cast alone would accept a
    // value that matches no enumerator: a stored colouring of 3 becomes source.
    MarkerForm form_of (const AutoMarkerForm& form)
    {
        MarkerForm result;
        result.pattern = form.pattern;
        result.colouring = static_cast<Colouring> (in_range (form.colouring, 2, static_cast<std::int32_t> (Colouring::source)));
        result.colour = form.colour;
        result.near = form.skipNear ? NearMarkers::skip : NearMarkers::add;
        result.nearSeconds = form.nearSeconds;
        return result;
    }

    MarkerCommand refusal (std::string text)
    {
        return { std::nullopt, std::move (text) };
    }
} // namespace

MarkerCommand auto_marker_command (const AutoMarkerForm& form, const EditorModel& model)
{
    // This test must stay first, as the lanes are later read through model.view.
    if (! model.view || ! model.map)
        return refusal ("No song is open.");
    MarkerForm marker_form = form_of (form);

    // A stored range such as 7 becomes 0, the whole song, which leaves section, t0 and t1 of the
    // form as they were.
    const std::int32_t range = in_range (form.range, 2, 0);
    if (range == 1)
    {
        if (! model.selectedSection)
            return refusal ("No section is selected. Click one in the section band, or choose the whole song.");
        marker_form.section = *model.selectedSection;
    }
    else if (range == 2)
    {
        if (model.selectedIds.size() < 2)
            return refusal ("The range runs from the first to the last selected marker: select two or more, or choose the whole song.");
        // The front and back ids become t0 and t1 as they stand, without sorting, so the order of
        // selectedIds decides which marker opens the range. Each id is looked up again because a
        // selected marker may be missing from the shown ones.
        const auto first = model.marker_index (model.selectedIds.front());
        const auto last = model.marker_index (model.selectedIds.back());
        if (! first || ! last)
            return refusal ("The selected markers are not in this song any more.");
        marker_form.t0 = model.shownMarkers[*first].t;
        marker_form.t1 = model.shownMarkers[*last].t;
    }

    switch (form.kind)
    {
        case 0:
        {
            AddMarkersFromHits hits;
            hits.level = model.hitSensitivity;
            hits.runs = static_cast<HitRuns> (in_range (form.runs, 1, static_cast<std::int32_t> (HitRuns::start)));
            // With every lane shown the list stays empty; with 3 of 5 shown it holds those three
            // names.
            if (model.shown_lane_count() < model.view->lanes.size())
            {
                for (std::size_t i = 0; i < model.view->lanes.size(); ++i)
                    if (model.lane_shown (i))
                        hits.lanes.push_back (model.view->lanes[i].name);
                // An empty list is also what the all-shown case sends, so having no lane on must
                // end here and not go out as a command.
                if (hits.lanes.empty())
                    return refusal ("No lane is switched on, so no hit is shown. Switch a lane on at the right.");
            }
            hits.form = marker_form;
            return { hits, {} };
        }
        case 1:
            return { AddMarkersFromBars { form.every, form.signatureChangesOnly, marker_form }, {} };
        case 2:
            return { AddMarkersFromSections { marker_form }, {} };
        case 3:
        {
            SuggestCues cues;
            cues.sections = form.sections;
            cues.fills = form.fills;
            cues.hits = form.hits;
            cues.vocals = form.vocals;
            cues.density = static_cast<CueDensity> (in_range (form.density, 2, static_cast<std::int32_t> (CueDensity::normal)));
            cues.form = marker_form;
            return { cues, {} };
        }
        default:
            // Callers run whatever command comes back, so an unknown kind must be a refusal.
            return refusal ("Choose which markers to add.");
    }
}

std::vector<MarkerPreviewRow> candidate_rows (const AutoMarkerResult& result)
{
    std::vector<MarkerPreviewRow> rows;
    if (! result.message.empty())
        return rows;
    for (const ProposedMarker& marker : result.markers)
        if (! marker.near)
            rows.push_back ({ marker.t, marker.name, marker.colour.value_or (""), false });
    for (const TakenAwaySuggestion& gone : result.taken_away)
        rows.push_back ({ gone.t, gone.name, gone.colour.value_or (""), true });
    // A removal at 12.0 s comes before an addition at 12.0 s. Rows equal in both respects keep the
    // order they were added in, which is why the sort is stable.
    std::stable_sort (rows.begin(), rows.end(), [] (const MarkerPreviewRow& a, const MarkerPreviewRow& b) {
        return a.t < b.t || (a.t == b.t && a.taken_away && ! b.taken_away);
    });
    return rows;
}

} // namespace velmora
