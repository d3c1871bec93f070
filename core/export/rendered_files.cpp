/*
 * Turns one planned CSV or MIDI file into bytes held in memory, with a title that sums up its
 * contents. The function at the end picks a renderer by kind; the renderer calls its writer with
 * the settings it needs and builds the title from counts. Storing the bytes is the last step, so
 * an exception on the way leaves file.bytes as it was. Where a renderer finds nothing to write, it
 * records a note in place of bytes, and the title is already set by then. The renderers share no
 * state beyond the PlannedFile they fill.
 */
#include "core/export/rendered_files.h"

#include "core/beatmap/beat_map.h"
#include "core/export/bars_csv.h"
#include "core/export/cue_list.h"
#include "core/export/hits_csv.h"
#include "core/export/magicq_csv.h"
#include "core/export/markers_csv.h"
#include "core/export/midi_tempo_map.h"
#include "core/hits/hit_names.h"
#include "core/text/text_helpers.h"
#include "core/time/frame_rate.h"

#include <cassert>

namespace velmora
{
namespace
{

constexpr const char* no_markers_note = "This song has no markers yet, so there is nothing to write.";

/** A file the map holds nothing for: its note says so and what to do, and it is no failure. */
void nothing_there (PlannedFile& file, std::string fact, const std::string& advice = {})
{
    // The fact is copied before the next line may move it away. noteFact keeps the bare fact,
    // while note also carries the advice when there is some.
    file.noteFact = fact;
    file.note = advice.empty() ? std::move (fact) : fact + " " + advice;
    file.cause = NoteCause::nothing;
}

/** The end of a title's bracket on markers that were left out. */
std::string left_out_end (std::uint64_t count)
{
    // Supplies the closing bracket; the caller has to have opened it and named the markers.
    return count == 1 ? " and was left out)" : " and were left out)";
}

void render_markers (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    const bool in_time_order = settings.markerNumbers == marker_numbers_time;
    MarkersCsvOptions options;
    options.offset = settings.projectOffset;
    options.sectionsAsRegions = settings.sectionsWithMarkers;
    options.timeOrder = in_time_order;
    // The title below says "numbered 1 to N", which holds only if time order starts at 1. The
    // other numbering starts from 0.
    options.firstNumber = in_time_order ? 1 : 0;
    MarkersCsv csv = markers_csv (map, options);

    const auto markers = static_cast<std::uint64_t> (csv.markerCount);
    const auto regions = static_cast<std::uint64_t> (csv.regionCount);
    file.title = count_text (markers, "marker", "markers");
    if (in_time_order && markers > 0)
        file.title += ", numbered 1 to " + std::to_string (markers);
    if (regions > 0)
        file.title += " and " + count_text (regions, "section", "sections");
    if (! csv.leftOut.empty())
        file.title += " (" + count_text (csv.leftOut.size(), "marker lies", "markers lie") + " before the start of the timeline"
                      + left_out_end (csv.leftOut.size());
    // This test comes before the plain empty one, which would also match and would tell a song
    // with markers that it has none. Sections alone are enough to write a file, even when every
    // marker was left out.
    if (markers == 0 && regions == 0 && ! csv.leftOut.empty())
        nothing_there (file,
                       csv.leftOut.size() == 1 ? "The song's one marker lies before the start of the timeline, so there is nothing to write."
                                               : "Every marker lies before the start of the timeline, so there is nothing to write.",
                       "Move the song's item later in the project.");
    else if (markers == 0 && regions == 0)
        nothing_there (file, no_markers_note);
    else
        file.bytes = std::move (csv.text);
}

void render_cue_list (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    CueListOptions options;
    options.columns = default_cue_columns();
    options.separator = settings.separator;
    options.header = true;
    options.decimalComma = settings.decimalComma;
    options.decimals = 3;
    options.bom = settings.bom;
    options.timecode = settings.timecode;
    options.projectOffset = settings.projectOffset;
    // Rows are numbered from 1 here whatever settings.markerNumbers says; that setting is not
    // consulted for a cue list.
    options.numberInOrder = true;
    options.firstNumber = 1;
    CueList list = write_cue_list (map, options);

    const auto rows = static_cast<std::uint64_t> (list.count);
    file.title = count_text (rows, "marker", "markers") + ", timecode at " + frame_rate_name (settings.timecode.rate);
    if (rows == 0)
        nothing_there (file, no_markers_note);
    else
        file.bytes = std::move (list.text);
}

// Expects a fit with no marker inside the range, and picks the reason from leftOut and late. With
// leftOut 5, late 0 means all lie too early, late 5 all too late, and late 2 some on each side.
// leftOut must be tested first, since a song without markers has late 0 as well.
void note_magicq (const TimecodeFit& fit, PlannedFile& file)
{
    if (fit.leftOut == 0)
        nothing_there (file, no_markers_note);
    else if (fit.late == 0)
        nothing_there (file, "Every marker lies before 00:00:00:00, so there is nothing to write.", "Set a later start under Timecode.");
    else if (fit.late == fit.leftOut)
        nothing_there (file,
                       "Every marker lies at 24:00:00:00 or later, where external timecode starts again at 00:00:00:00, so there is "
                       "nothing to write.",
                       "Set an earlier start under Timecode.");
    else
        nothing_there (file, "Every marker lies outside 00:00:00:00 to 24:00:00:00, so there is nothing to write.",
                       "Set another start under Timecode.");
}

void render_magicq (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    TimecodeFit fit = write_magicq_csv (map, settings.timecode, settings.projectOffset);
    file.title = count_text (fit.inside, "marker", "markers") + ", timecode at " + frame_rate_name (settings.timecode.rate);
    // left_out_text() supplies the words after the opening bracket, and left_out_end closes it
    // with the verb that fits the count.
    if (fit.leftOut > 0)
        file.title += " (" + fit.left_out_text() + left_out_end (fit.leftOut);
    if (fit.inside == 0)
        note_magicq (fit, file);
    else
        file.bytes = std::move (fit.text);
}

void render_bars (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    std::string text = bars_csv (map, settings.projectOffset);
    // Counted from the text as a reader sees it, so the title tells what the file holds.
    std::uint64_t regions = 0;
    std::uint64_t markers = 0;
    // The reader throws on a malformed line, so text it cannot parse stops the export before the
    // title or the bytes are set.
    for (const ReaperRow& row : read_reaper_csv (text))
    {
        if (row.isRegion)
            ++regions;
        else
            ++markers;
    }
    file.title = count_text (markers, "bar marker", "bar markers");
    if (regions > 0)
        file.title += " and " + count_text (regions, "region", "regions");
    // Moved only now, because the loop above reads from this text.
    file.bytes = std::move (text);
}

void render_hits (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    // The same rows give the count and the file text, so the two agree. An empty list has to be
    // caught below, as reaper_csv_text would still return a header line for it.
    const std::vector<ReaperRow> rows = hit_rows (map, settings.hitSensitivity, settings.projectOffset);
    const std::string level = std::to_string (hit_level_percent (settings.hitSensitivity));
    file.title = count_text (rows.size(), "hit", "hits") + " at sensitivity " + level;
    if (rows.empty())
        nothing_there (file, "No hit stands out at sensitivity " + level + ", so there is nothing to write.", "Raise Sensitivity.");
    else
        file.bytes = reaper_csv_text (rows);
}

void render_tempo_map (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    MidiOptions options;
    options.offset = settings.projectOffset;
    options.withMarkers = settings.markersInMidi;
    // Runs before the title is touched, so a refusal by the writer leaves the title unchanged.
    const MidiBytes bytes = write_midi_tempo_map (map, options);

    file.title = count_text (map.bars->size(), "bar", "bars");
    if (settings.markersInMidi && ! map.cues.empty())
        file.title += " and " + count_text (map.cues.size(), "marker", "markers");
    // The profile is not passed to the writer, so here it changes the title and not the bytes.
    if (settings.midiProfile == MidiProfile::generic)
        file.title += ", for another DAW";
    // Copied as a range, so zero bytes, which a MIDI file contains, do not end the data early.
    file.bytes.assign (bytes.begin(), bytes.end());
}

} // namespace

void render_planned_file (const BeatMap& map, const ExportSettings& settings, PlannedFile& file)
{
    // There is no default case, so a compiler that checks enum switches can report a kind added
    // later without a renderer.
    switch (file.kind)
    {
        case ExportKind::markers: render_markers (map, settings, file); return;
        case ExportKind::cue_list: render_cue_list (map, settings, file); return;
        case ExportKind::magicq: render_magicq (map, settings, file); return;
        case ExportKind::bars: render_bars (map, settings, file); return;
        case ExportKind::hits: render_hits (map, settings, file); return;
        case ExportKind::tempo_map: render_tempo_map (map, settings, file); return;
        case ExportKind::timecode:
        case ExportKind::click:
            break;
    }
    // Reached when no case above has returned. In a build with NDEBUG the assertion is gone and
    // the call returns with the file untouched.
    assert (false && "the WAV kinds are streamed, not rendered");
}

} // namespace velmora
