#include "app/reaper/ReaperProjectOf.h"

#include "app/reaper/ApiTable.h"
#include "core/reaper/apply_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vm_app
{
namespace
{

constexpr const char* section = "Velmora";
constexpr int extStateSize = 65536;
constexpr int guidSize = 256;
constexpr int positionSize = 128;
constexpr int ownColourFlag = 0x1000000;
// Track configuration (1), items (4) and miscellaneous configuration (8).
constexpr int undoFlags = 1 | 4 | 8;

// The measure number REAPER's display shows: the text before its first ".", a plain whole number.
std::string measure_number (std::string text)
{
    if (const auto dot = text.find ('.'); dot != std::string::npos)
        text.resize (dot);
    if (text.empty() || text.find_first_not_of ("-0123456789") != std::string::npos
        || text.find ('-', 1) != std::string::npos)
        return {};
    return text;
}

} // namespace

using velmora::reaper::buffer_text;

// The record never writes a value the bridge could not read back whole.
static_assert (ReaperBridge::ProjectOf::extStateLimit == velmora::reaper::longest_record_value + 1);

int ReaperBridge::ProjectOf::count_tempo_markers()
{
    return bridge.api().CountTempoTimeSigMarkers (bridge.findProject());
}

velmora::reaper::TempoMarker ReaperBridge::ProjectOf::tempo_marker (int index)
{
    velmora::reaper::TempoMarker m;
    if (! bridge.api().GetTempoTimeSigMarker (bridge.findProject(), index, &m.time, &m.measure, &m.beat, &m.bpm,
                                              &m.numerator, &m.denominator, &m.linear))
        return {0.0, 0, 0.0, 120.0, 0, 0, false};
    return m;
}

bool ReaperBridge::ProjectOf::delete_tempo_marker (int index)
{
    return bridge.api().DeleteTempoTimeSigMarker (bridge.findProject(), index);
}

bool ReaperBridge::ProjectOf::add_tempo_marker (int measure, double beat, double bpm, int numerator, int denominator)
{
    // A new marker (index -1) placed by measure and beat (time -1).
    return bridge.api().SetTempoTimeSigMarker (bridge.findProject(), -1, -1.0, measure, beat, bpm, numerator,
                                               denominator, false);
}

double ReaperBridge::ProjectOf::measure_start (int measure)
{
    double startQn = 0.0, endQn = 0.0, bpm = 0.0;
    int numerator = 0, denominator = 0;
    return bridge.api().TimeMap_GetMeasureInfo (bridge.findProject(), measure, &startQn, &endQn, &numerator,
                                                &denominator, &bpm);
}

std::string ReaperBridge::ProjectOf::format_position (int measure)
{
    const auto& api = bridge.api();
    // format_timestr_pos formats for REAPER's current project only.
    if (api.format_timestr_pos == nullptr || bridge.findProject() != api.EnumProjects (-1, nullptr, 0))
        return {};
    const double middle = (measure_start (measure + 1) + measure_start (measure)) / 2.0;
    std::vector<char> text (positionSize, '\0');
    api.format_timestr_pos (middle, text.data(), positionSize, 2); // 2: measures and beats
    return measure_number (buffer_text (text.data(), text.size()));
}

int ReaperBridge::ProjectOf::count_markers()
{
    int markers = 0, regions = 0;
    return bridge.api().CountProjectMarkers (bridge.findProject(), &markers, &regions);
}

velmora::reaper::ProjectMarker ReaperBridge::ProjectOf::marker (int index)
{
    const auto& api = bridge.api();
    auto* const project = bridge.findProject();
    velmora::reaper::ProjectMarker m;
    const char* name = nullptr;
    if (api.EnumProjectMarkers3 (project, index, &m.region, &m.start, &m.end, &name, &m.number, &m.colour) == 0)
        return {};
    m.name = name != nullptr ? name : "";
    std::vector<char> guid (guidSize, '\0');
    if (api.GetSetProjectInfo_String (project, ("MARKER_GUID:" + std::to_string (index)).c_str(), guid.data(), false))
        m.guid = buffer_text (guid.data(), guid.size());
    return m;
}

bool ReaperBridge::ProjectOf::delete_marker (int index)
{
    return bridge.api().DeleteProjectMarkerByIndex (bridge.findProject(), index);
}

int ReaperBridge::ProjectOf::add_marker (bool region, double start, double end, const std::string& name, int colour)
{
    return bridge.api().AddProjectMarker2 (bridge.findProject(), region, start, end, name.c_str(), -1, colour);
}

int ReaperBridge::ProjectOf::native_colour (int red, int green, int blue)
{
    return bridge.api().ColorToNative (red, green, blue) | ownColourFlag;
}

std::string ReaperBridge::ProjectOf::ext_state (const std::string& key)
{
    const auto& api = bridge.api();
    auto* const project = bridge.findProject();
    // One cleared 64 KiB buffer serves every short value and is cleared again only as far as the
    // read wrote into it: an apply may read thousands of short values, which must cost their own
    // length rather than 64 KiB each.
    if (shortValue.empty())
        shortValue.assign (static_cast<std::size_t> (extStateSize), '\0');
    int length = api.GetProjExtState (project, section, key.c_str(), shortValue.data(), extStateSize);
    if (length < extStateSize - 1)
    {
        auto text = length < 1 ? std::string() : buffer_text (shortValue.data(), shortValue.size());
        std::fill_n (shortValue.begin(), std::min (text.size() + 1, shortValue.size()), '\0');
        return text;
    }
    std::fill (shortValue.begin(), shortValue.end(), '\0');

    // Whether REAPER answers a value's whole length or only what it copied is not written down,
    // so a value that fills the buffer is read again in a larger one until it fits: at the length
    // REAPER gave and a margin when that is more than the buffer held, else at twice the size. The
    // last buffer is one byte past the cap, so that a value longer than the cap is told from one
    // at it whichever way REAPER answers.
    const auto tooLong = [&key] {
        return velmora::reaper::ExtStateTooLong (
            "The REAPER project holds a value under \"" + key
            + "\" in Velmora's section that is 8 MiB or longer, more than Velmora reads, so its record of earlier"
              " applies cannot be read whole. Remove that value from the project file and try again.");
    };
    int size = extStateSize;
    std::vector<char> value;
    while (length >= size - 1)
    {
        if (length >= extStateLimit && length > size)
            throw tooLong(); // REAPER answered the whole length: no need to copy 8 MiB to know
        if (size > extStateLimit)
            throw tooLong();
        const auto next = length > size ? std::int64_t { length } + 1024 : std::int64_t { size } * 2;
        size = static_cast<int> (std::min<std::int64_t> (next, std::int64_t { extStateLimit } + 1));
        value.assign (static_cast<std::size_t> (size), '\0');
        length = api.GetProjExtState (project, section, key.c_str(), value.data(), size);
    }
    if (length < 1)
        return {};
    return buffer_text (value.data(), value.size());
}

int ReaperBridge::ProjectOf::set_ext_state (const std::string& key, const std::string& value)
{
    return bridge.api().SetProjExtState (bridge.findProject(), section, key.c_str(), value.c_str());
}

int ReaperBridge::ProjectOf::count_items()
{
    return bridge.api().CountMediaItems (bridge.findProject());
}

velmora::reaper::ItemHandle ReaperBridge::ProjectOf::item (int index)
{
    return bridge.api().GetMediaItem (bridge.findProject(), index);
}

double ReaperBridge::ProjectOf::item_beat_attach_mode (velmora::reaper::ItemHandle item)
{
    return bridge.api().GetMediaItemInfo_Value (item, "C_BEATATTACHMODE");
}

bool ReaperBridge::ProjectOf::set_item_beat_attach_mode (velmora::reaper::ItemHandle item, double value)
{
    return bridge.api().SetMediaItemInfo_Value (item, "C_BEATATTACHMODE", value);
}

double ReaperBridge::ProjectOf::timebase()
{
    return bridge.api().GetSetProjectInfo (bridge.findProject(), "PROJECT_TIMEBASE", 0.0, false);
}

int ReaperBridge::ProjectOf::timebase_flags()
{
    return static_cast<int> (std::floor (bridge.api().GetSetProjectInfo (bridge.findProject(), "PROJECT_TIMEBASE_FLAGS", 0.0, false)));
}

bool ReaperBridge::ProjectOf::has_command (int command)
{
    const auto& api = bridge.api();
    if (api.kbd_getTextFromCmd == nullptr || api.SectionFromUniqueID == nullptr)
        return false;
    const char* text = api.kbd_getTextFromCmd (command, api.SectionFromUniqueID (0));
    return text != nullptr && *text != '\0';
}

void ReaperBridge::ProjectOf::run_command (int command)
{
    bridge.api().Main_OnCommandEx (command, 0, bridge.findProject());
}

void ReaperBridge::ProjectOf::begin_undo()
{
    bridge.api().Undo_BeginBlock2 (bridge.findProject());
}

void ReaperBridge::ProjectOf::end_undo (const std::string& label)
{
    bridge.api().Undo_EndBlock2 (bridge.findProject(), label.c_str(), undoFlags);
}

std::string ReaperBridge::ProjectOf::undo_label()
{
    const char* label = bridge.api().Undo_CanUndo2 (bridge.findProject());
    return label != nullptr ? label : "";
}

bool ReaperBridge::ProjectOf::undo()
{
    return bridge.api().Undo_DoUndo2 (bridge.findProject()) != 0;
}

void ReaperBridge::ProjectOf::prevent_refresh (bool on)
{
    bridge.api().PreventUIRefresh (on ? 1 : -1);
}

void ReaperBridge::ProjectOf::refresh()
{
    bridge.api().UpdateTimeline();
    bridge.api().UpdateArrange();
}

} // namespace vm_app
