/*
 * Works out what an export would produce, so that it can be shown before it is carried out.
 * plan_export checks the settings, then goes through the chosen files one by one: timecode and
 * click files are only measured and titled for later streaming, the other kinds are handed to
 * render_planned_file. A failure while planning a file becomes that file's note, and the rest
 * still go ahead. For streamed kinds the plan also keeps the map and the audio.
 */
#include "core/export/export_plan.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/export_names.h"
#include "core/export/rendered_files.h"
#include "core/platform/text_conversion.h"
#include "core/text/text_helpers.h"
#include "core/time/frame_rate.h"

#include <exception>
#include <new>
#include <system_error>

namespace velmora
{
namespace
{

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as present. A path that cannot be looked up counts as absent.
bool entry_present (const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status (path, error);
    return ! error && std::filesystem::exists (status);
}

std::string sample_width_text (std::uint16_t bits)
{
    return std::to_string (bits) + "-bit";
}

void plan_timecode (const BeatMap& map, const ExportSettings& settings, const std::shared_ptr<const PlaybackAudio>& audio,
                    PlannedFile& file)
{
    const LtcPlan plan = plan_ltc (map, ltc_options_for (map, settings), audio);
    file.streamed = true;
    // Counts the samples of all channels: 48000 stereo frames are 96000.
    file.samples = plan.format.channels * plan.frames;
    file.title = "LTC at " + frame_rate_name (settings.timecode.rate) + ", " + plan.firstTimecode + " to " + plan.lastTimecode;
    // With a pre-roll the first timecode is not the one at the song's start, so the title gives
    // that separately.
    if (plan.preroll >= 1)
        file.title += " (the song starts at " + plan.startTimecode
                      + (plan.throughMidnight ? "; the pre-roll runs through midnight" : "") + ")";
    // The std::string is needed because two string literals cannot be added to each other.
    file.title += std::string (", ") + (plan.format.channels == 2 ? "the song left, the timecode right, " : "mono, ")
                  + khz_text (plan.format.sample_rate_hz) + ", " + sample_width_text (plan.format.bits);
}

void plan_click (const BeatMap& map, const ExportSettings& settings, const std::shared_ptr<const PlaybackAudio>& audio,
                 PlannedFile& file)
{
    const ClickPlan plan = plan_click_track (map, click_options_of (settings), audio);
    file.streamed = true;
    file.samples = plan.format.channels * plan.frames;
    // Bar clicks are counted apart from beat clicks, so the total is their sum: 300 beat and 100
    // bar clicks are told as 400 clicks and 100 bars.
    file.title = count_text (plan.beatClicks + plan.barClicks, "click", "clicks") + " (" + count_text (plan.barClicks, "bar", "bars") + ")";
    if (plan.markerClicks > 0)
        file.title += " and " + count_text (plan.markerClicks, "marker", "markers");
    if (settings.clickWithSong)
        file.title += ", with the song";
    file.title += ", " + khz_text (plan.format.sample_rate_hz) + ", " + sample_width_text (plan.format.bits);
}

/** Leaves the file unwritten, saying why. */
void unplanned (PlannedFile& file, const char* why)
{
    // The planner may have filled some of these fields before it threw, so they are reset; kind,
    // path, presence and any title stay.
    file.bytes.clear();
    file.streamed = false;
    file.samples = 0;
    file.note = why;
    // The same text for now; plan_export replaces it when the refusal keeps its advice apart.
    file.noteFact = file.note;
}

/** Renders or checks one file by its kind; a refusal is thrown and becomes the file's note. */
void plan_file (const BeatMap& map, const ExportSettings& settings, const std::shared_ptr<const PlaybackAudio>& audio,
                PlannedFile& file)
{
    if (file.kind == ExportKind::timecode)
        plan_timecode (map, settings, audio, file);
    else if (file.kind == ExportKind::click)
        plan_click (map, settings, audio, file);
    else
        render_planned_file (map, settings, file);
}

} // namespace

ClickOptions click_options_of (const ExportSettings& settings)
{
    // Filled by position, so the order must match the fields of ClickOptions. Swapping two values
    // of the same type would still compile.
    return { settings.clickBeat,    settings.clickBar,  settings.clickMarkers, settings.clickMarker,
             settings.clickWithSong, settings.clickSong, settings.clickRate,    settings.clickBits };
}

LtcOptions ltc_options_for (const BeatMap& map, const ExportSettings& settings)
{
    LtcOptions options;
    options.timecode = settings.timecode;
    // The place of the song in the project is added to the timecode's own start: 3600 s and a song
    // at 10 s give 3610. A given offset of 0 still overrides the map's own. Only the copy in
    // options changes.
    options.timecode.offset += settings.projectOffset.value_or (map.source.projectOffsetSec);
    options.preroll = settings.ltcPreroll;
    options.sampleRate = settings.ltcRate;
    options.bits = settings.ltcBits;
    options.level = settings.ltcLevel;
    options.stereo = settings.ltcStereo;
    return options;
}

std::string message_path_text (const std::filesystem::path& path)
{
    try
    {
        return to_utf8 (path);
    }
    catch (const std::system_error&)
    {
        // Falls back to the path's own bytes, so that a name which does not convert cannot make
        // the message itself fail.
        return path.string();
    }
}

std::string file_name_text (const std::filesystem::path& path)
{
    return message_path_text (path.filename());
}

std::vector<std::string> ExportPlan::files_to_replace() const
{
    std::vector<std::string> names;
    // Files with a note are left out, because they have nothing to write over the old file with.
    // Presence is as found when the plan was made.
    for (const PlannedFile& file : files)
        if (file.present && file.note.empty())
            names.push_back (file_name_text (file.path));
    return names;
}

ExportPlan plan_export (const BeatMap& map, const ExportSettings& settings, std::shared_ptr<const PlaybackAudio> audio)
{
    ExportPlan plan;
    plan.settings = settings;
    // The checks stop at the first problem, and the plan then comes back with no files.
    if (! (settings.markers || settings.bars || settings.hits || settings.midi || settings.ltc || settings.click))
    {
        plan.problem = "Nothing is chosen to export. Tick at least one of them.";
        return plan;
    }
    if (settings.folder.empty())
    {
        plan.problem = "Say where to write the files: choose a folder.";
        return plan;
    }
    if (settings.nameStart.empty())
    {
        plan.problem = "The files need a name to start with.";
        return plan;
    }

    for (const auto& [kind, path] : export_file_names (settings))
    {
        // A fresh entry per kind, so nothing left by a refused file reaches the next one.
        PlannedFile file;
        file.kind = kind;
        file.path = path;
        file.present = entry_present (path);
        // The two specific handlers must stand before std::exception, their common base, which
        // would otherwise catch them and show the library's text as the note.
        try
        {
            plan_file (map, settings, audio, file);
        }
        catch (const std::bad_alloc&)
        {
            unplanned (file, "It could not be made because the computer ran out of memory.");
        }
        catch (const std::system_error&)
        {
            // The library's words (an errno's text) are no sentence for the user.
            unplanned (file, "It could not be made because the system refused what it needed.");
        }
        catch (const std::exception& e)
        {
            // The note takes the whole sentence, advice included; for an ExportError noteFact then
            // drops the advice.
            unplanned (file, e.what());
            if (const auto* refusal = dynamic_cast<const ExportError*> (&e))
            {
                file.noteFact = refusal->fact();
                // The two special refusals are siblings, so at most one of these casts succeeds.
                // Exceptions that are not an ExportError leave the cause at its default.
                file.cause = dynamic_cast<const NothingToWrite*> (&e) != nullptr    ? NoteCause::nothing
                             : dynamic_cast<const PlacementError*> (&e) != nullptr ? NoteCause::placement
                                                                                    : NoteCause::refused;
            }
        }
        // Refused files are added as well, so the plan has one entry for each chosen kind, in the
        // order of the names.
        plan.files.push_back (std::move (file));
    }

    // Streaming happens after this call returns, so the plan gets its own copy of the map and does
    // not depend on the caller's. Audio may be moved only here, since the loop above uses it for
    // each file.
    if (settings.ltc || settings.click)
    {
        plan.map = std::make_shared<const BeatMap> (map);
        plan.audio = std::move (audio);
    }
    return plan;
}

} // namespace velmora
