// Taking a re-analysis: the fresh analysis merged into the open map so that the user's
// markers, edited sections and tempo corrections survive, as one undo step with a report.

#include "app/processor/Processor.h"

#include "core/checks/map_checks.h"
#include "core/checks/map_problem.h"
#include "core/editing/correction_facts.h"
#include "core/editing/moved_markers.h"
#include "core/editing/tempo_carry.h"
#include "core/song/loaded_song.h"
#include "core/structure/reanalysis.h"
#include "core/structure/section_merging.h"
#include "core/text/text_helpers.h"
#include "core/vocals/vocals_block.h"

namespace vm_app
{

namespace
{

std::string sectionCount (std::size_t count)
{
    return std::to_string (count) + (count == 1 ? " section" : " sections");
}

// Words what became of the sections, with the cases in order of strength: edited sections are kept
// whatever was found, then comes sound that could not be read, then the counts. With 6 sections
// now and 4 before it says "6 sections in place of the 4 detected before". Each text ends in a
// space so that the parts of the report can be strung together.
std::string sectionsReport (const velmora::BeatMap& before, const velmora::BeatMap& fresh, const velmora::BeatMap& merged,
                            bool detectSections)
{
    if (velmora::sections_were_edited (before))
        return "Your sections stay as they were. ";
    if (fresh.structure->version <= 0)
        return "The song's sound could not be read for its sections, so the sections stay as they were. ";

    const auto detected = merged.sections.size();
    const auto earlier = before.sections.size();
    if (detected > 0)
    {
        auto text = "The song's sections were detected anew: " + sectionCount (detected);
        if (earlier > 0)
            text += " in place of the " + std::to_string (earlier) + " detected before";
        return text + ". ";
    }
    // Nothing was detected, either because the sound gave no cause or because detection was off;
    // the setting decides which reason is told.
    std::string text = detectSections ? "No section: no change in the song's sound was clear enough to start one at"
                                      : "No sections, as \"Detect sections when analysing\" is off";
    if (earlier > 0)
        text += " (the " + sectionCount (earlier) + " detected before are gone)";
    return text + ". ";
}

// Tells whether the markers, whose times are kept, now fall on other bars or beats. Only the first
// one moved is described, to keep the line short, and a map without markers adds nothing to the
// report.
std::string markersReport (const velmora::BeatMap& before, const velmora::BeatMap& merged)
{
    if (merged.cues.empty())
        return {};
    const auto moved = velmora::moved_markers (before, merged);
    if (moved.empty())
        return "Your markers stay at their times, on the same bars and beats. ";
    const auto& first = moved.front();
    const bool one = moved.size() == 1;
    return "Your markers stay at their times; " + std::to_string (moved.size()) + (one ? " now lies" : " now lie")
           + " on another bar or beat (" + (one ? "" : "the first: ")
           + (first.name.empty() ? std::string ("a marker without a name") : "'" + first.name + "'") + " was at "
           + velmora::bar_beat_text (first.before) + ", now " + velmora::bar_beat_text (first.after) + "). ";
}

} // namespace

// Merges a fresh analysis into the open map: tempo corrections are carried over first, then the
// sections, then the result is checked, pushed as one undo step and installed. Each refusal comes
// before the install, so the open map stays as it was.
void Processor::takeReanalysis (std::shared_ptr<const velmora::LoadedSong> fresh)
{
    const auto current = currentSong().first;
    const auto before = history.current();
    // With nothing to merge into or from, the listeners are still told, because the caller has
    // just reset the progress they show.
    if (current == nullptr || before == nullptr || fresh == nullptr || fresh->map == nullptr)
    {
        tellListeners();
        return;
    }
    const auto refuse = [this] (std::string text)
    {
        progress.error = std::move (text);
        tellListeners();
    };

    // Checked before any merging, since markers and tempo corrections are times in one particular
    // recording and would mean nothing in another.
    if (velmora::same_audio (before->source, fresh->map->source) == false)
        return refuse ("The re-analysis was not taken: the song's file is no longer the audio this beat map was made from "
                       "(it was changed or replaced since). Your map stays as it was; to analyse the new file, open it "
                       "as a song of its own.");

    const bool vocalsNotice = ! fresh->vocalsNotice.empty();
    velmora::BeatMap freshMap = *fresh->map;
    std::optional<velmora::CarriedTempo> carried;
    // Without corrections by the user the fresh tempo is taken as it is, and carried stays empty,
    // which later leaves out the tempo report.
    if (const auto corrections = velmora::user_tempo_corrections (*before); corrections.has_value() && ! corrections->empty())
    {
        try
        {
            carried = velmora::carry_over_tempo (freshMap, *before);
            freshMap = carried->map;
            // The fresh sections were found on the bars before the carry-over, so they are
            // detected again on the new ones, and the vocal passages are updated last. This needs
            // the sound features and a structure that could be read.
            if (fresh->features != nullptr && freshMap.structure->version > 0)
                freshMap = velmora::update_vocal_passages (
                    velmora::redetect_sections (std::move (freshMap), *fresh->features, reanalysisSections));
        }
        catch (const std::exception& error)
        {
            return refuse ("The re-analysis could not be taken: the tempo you set could not be carried over to it ("
                           + std::string (error.what()) + "). Your map stays as it was.");
        }
    }

    velmora::BeatMap merged;
    std::string report = "Re-analysed. ";
    try
    {
        merged = velmora::carry_sections_over (*before, freshMap, vocalsNotice);
        const auto tempoReport = carried.has_value() ? velmora::reanalysis_tempo_report (merged, *carried) : std::string();
        // Checked before the push, so that a map with problems does not get into the undo history.
        if (const auto problems = velmora::check_beat_map (merged); ! problems.empty())
            return refuse ("The re-analysis could not be taken: its beat map is not valid, which is a fault in Velmora. "
                           "Please tell us with Send feedback. "
                           + velmora::problem_text (problems.front()));

        // The report is written while merged is still here; the push below moves it away.
        report += sectionsReport (*before, freshMap, merged, reanalysisSections);
        report += markersReport (*before, merged);
        if (vocalsNotice)
            report += fresh->vocalsNotice + (merged.vocals->version > 0 ? " The map keeps the vocals it had. " : " ");
        report += tempoReport;
        report += "Ctrl+Z takes the re-analysis back.";
    }
    catch (const std::exception& error)
    {
        // Running out of ids or bars that no longer fit would otherwise end the program.
        return refuse ("The re-analysis could not be taken: " + std::string (error.what()) + " Your map stays as it was.");
    }

    // A refused push ends on the status line, and the song with its old map stays installed.
    if (const auto pushed = history.push (std::move (merged), "Re-analyse"); ! pushed.applied)
    {
        setStatus (pushed.refusal);
        return;
    }

    // Takes the audio data of the fresh song but the identity of the open one: its map file and
    // the revision last saved there. The map comes back from the history, which now owns the
    // merged one.
    auto next = std::make_shared<velmora::LoadedSong> (*fresh);
    next->map = history.snapshot_for_save();
    next->mapPath = current->mapPath;
    next->savedRevision = current->savedRevision;
    next->analysed = false;
    next->detectedStructure.reset();
    // Made after the map is set, because the view that came with the fresh song shows the grid
    // from before the merge.
    next->view = viewOf (*next);

    // The history must be kept: a reset here would drop the step just pushed, and Ctrl+Z could not
    // take the re-analysis back.
    songLoaded (next, true);
    commitMap ({});
    result = report;
    tellListeners();
}

} // namespace vm_app
