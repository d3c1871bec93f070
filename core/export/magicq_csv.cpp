/*
 * Turns the map's markers into CSV text with a timecode, a name and a comment on each line, and
 * counts those that do not fit into one timecode day. The counting constructor and
 * write_magicq_csv both shift the start through shifted(), convert each marker to a frame and sort
 * it with place_of and count, so a count made beforehand agrees with the file. Text fields pass
 * through single_line and then magicq_field, in that order.
 */
#include "core/export/magicq_csv.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/ltc_signal.h"
#include "core/time/frame_rate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora
{
namespace
{

/** The timecode settings with their start moved by the project offset. */
TimecodeSettings shifted (const BeatMap& map, TimecodeSettings timecode, std::optional<double> projectOffset)
{
    // The project offset is added to the offset already in the settings, and the sum is what gets
    // tested, so NaN, infinity and an overflow of the two are all refused.
    timecode.offset += projectOffset.value_or (map.source.projectOffsetSec);
    if (! std::isfinite (timecode.offset))
        throw ExportError ("The offsets of the MagicQ file must be numbers of seconds.");
    return timecode;
}

/** The map's markers in marker-row order: by time, ties by id. */
std::vector<const Cue*> markers_in_order (const BeatMap& map)
{
    std::vector<const Cue*> cues;
    for (const Cue& cue : map.cues)
        cues.push_back (&cue);
    // The id settles equal times, so the order of lines does not depend on how the map stores its
    // cues. The pointers refer into the map, which must outlive the list.
    std::stable_sort (cues.begin(), cues.end(), [] (const Cue* a, const Cue* b) {
        return a->t < b->t || (a->t == b->t && a->id < b->id);
    });
    return cues;
}

enum class Place { before, inside, late };

Place place_of (std::int64_t frame, std::int64_t day) noexcept
{
    // The day's end is exclusive: at 25 fps a day has 2160000 frames, so 2159999 is inside and
    // 2160000 is late.
    return frame < 0 ? Place::before : frame < day ? Place::inside : Place::late;
}

void count (TimecodeFit& fit, Place place) noexcept
{
    if (place == Place::inside)
    {
        ++fit.inside;
        return;
    }
    // Late markers count in both totals, so late never exceeds leftOut and the difference is the
    // number before midnight; left_out_text relies on this.
    ++fit.leftOut;
    if (place == Place::late)
        ++fit.late;
}

} // namespace

TimecodeFit::TimecodeFit (const BeatMap& map, const TimecodeSettings& timecode, std::optional<double> projectOffset)
{
    const TimecodeSettings settings = shifted (map, timecode, projectOffset);
    const std::int64_t day = timecode_frames_per_day (settings.rate);
    for (const Cue& cue : map.cues)
        count (*this, place_of (seconds_to_frames (cue.t, settings), day));
}

std::string TimecodeFit::left_out_text() const
{
    if (leftOut == 0)
        return "";
    std::string out = leftOut == 1 ? "1 marker lies" : std::to_string (leftOut) + " markers lie";
    if (late == 0)
        return out + " before 00:00:00:00";
    // All late gives one sentence and none late the other; a mixture, such as 3 left out with 1
    // late, falls through to the wording that covers both ends.
    if (late == leftOut)
        return out + " at 24:00:00:00 or later";
    return out + " outside 00:00:00:00 to 24:00:00:00";
}

TimecodeFit write_magicq_csv (const BeatMap& map, const TimecodeSettings& timecode, std::optional<double> projectOffset)
{
    const TimecodeSettings settings = shifted (map, timecode, projectOffset);
    const std::int64_t day = timecode_frames_per_day (settings.rate);
    TimecodeFit fit;
    fit.text = "Timecode,Name,Comment\r\n";
    for (const Cue* cue : markers_in_order (map))
    {
        const std::int64_t frame = seconds_to_frames (cue->t, settings);
        const Place place = place_of (frame, day);
        count (fit, place);
        if (place != Place::inside)
            continue;
        // Only frames inside the day get here, so no field is negative.
        fit.text += magicq_timecode_text (frames_to_timecode (frame, settings.rate));
        fit.text += ',';
        fit.text += magicq_field (single_line (cue->name));
        fit.text += ',';
        fit.text += magicq_field (single_line (cue_note (*cue)));
        fit.text += "\r\n";
    }
    return fit;
}

bool is_magicq_rate (int rate_index)
{
    return frame_rate_info (rate_index).nominal < 31;
}

std::string magicq_timecode_text (const Timecode& timecode)
{
    return two_digit_text (timecode.hours) + ":" + two_digit_text (timecode.minutes) + ":" + two_digit_text (timecode.seconds)
           + ":" + two_digit_text (timecode.frames);
}

std::string magicq_field (std::string_view text)
{
    // Line breaks do not trigger quoting, which is why callers run single_line first.
    if (text.find_first_of (",;\"") == std::string_view::npos)
        return std::string (text);
    std::string out = "\"";
    for (const char c : text)
    {
        out += c;
        // The second quote escapes the first: say "go" becomes "say ""go""".
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string single_line (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Both characters of a CR LF pair are consumed here, so a Windows line break leaves one
        // space and not two.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        {
            out += ' ';
            ++i;
        }
        else
        {
            out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
        }
    }
    return out;
}

} // namespace velmora
