#include "tests/support/stand_in_reaper.h"
#include "tests/support/stand_in_reaper_functions.h"

#include <string>
#include <vector>

namespace velmora::test
{
namespace
{

using namespace stand_in;

// The current project through the stand-in's own functions, so that the core's calls are
// logged and refused as the plug-in's are. Texts are read whole: the stand-in gives full lengths.
class StandInProject : public reaper::Project
{
public:
    explicit StandInProject (StandInReaper& r) : reaper (r) {}

    int count_tempo_markers() override { return CountTempoTimeSigMarkers (here()); }
    reaper::TempoMarker tempo_marker (int index) override
    {
        reaper::TempoMarker m;
        // A failed read gives 120 bpm with a 0/0 signature, which stands for a marker that sets no
        // time signature.
        if (! GetTempoTimeSigMarker (here(), index, &m.time, &m.measure, &m.beat, &m.bpm, &m.numerator, &m.denominator,
                                     &m.linear))
            return {0.0, 0, 0.0, 120.0, 0, 0, false};
        return m;
    }
    bool delete_tempo_marker (int index) override { return DeleteTempoTimeSigMarker (here(), index); }
    bool add_tempo_marker (int measure, double beat, double bpm, int numerator, int denominator) override
    {
        // Index -1 adds a marker, and time -1.0 leaves its place to measure and beat. The last
        // argument makes the tempo constant, not a linear ramp.
        return SetTempoTimeSigMarker (here(), -1, -1.0, measure, beat, bpm, numerator, denominator, false);
    }
    double measure_start (int measure) override
    {
        return TimeMap_GetMeasureInfo (here(), measure, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    std::string format_position (int measure) override
    {
        // Measures count from 0 inside and from 1 in the text: measure 4 with an offset of -2
        // reads "3".
        return std::to_string (measure + 1 + reaper.current().measureOffset);
    }

    int count_markers() override { return CountProjectMarkers (here(), nullptr, nullptr); }
    reaper::ProjectMarker marker (int index) override
    {
        reaper::ProjectMarker m;
        const char* name = nullptr;
        if (EnumProjectMarkers3 (here(), index, &m.region, &m.start, &m.end, &name, &m.number, &m.colour) == 0)
            return {};
        m.name = name != nullptr ? name : "";
        std::vector<char> guid (256, '\0');
        // The key uses the enumeration index, not the marker's own number. When the read fails,
        // the guid stays as ProjectMarker sets it.
        if (GetSetProjectInfo_String (here(), ("MARKER_GUID:" + std::to_string (index)).c_str(), guid.data(), false))
            m.guid = guid.data();
        return m;
    }
    bool delete_marker (int index) override { return DeleteProjectMarkerByIndex (here(), index); }
    int add_marker (bool region, double start, double end, const std::string& name, int colour) override
    {
        // The -1 asks for no particular number.
        return AddProjectMarker2 (here(), region, start, end, name.c_str(), -1, colour);
    }
    // The added bit keeps black from becoming 0, which REAPER takes as the default colour.
    int native_colour (int red, int green, int blue) override { return ColorToNative (red, green, blue) | 0x1000000; }

    std::string ext_state (const std::string& key) override
    {
        // Grows until the value fits, whichever way GetProjExtState answers.
        for (int size = 256;; size *= 2)
        {
            std::vector<char> value (static_cast<std::size_t> (size), '\0');
            const int length = GetProjExtState (here(), "Velmora", key.c_str(), value.data(), size);
            // A missing value and an empty one both come back as an empty text.
            if (length < 1)
                return {};
            // A length that reaches size - 1 may be a cut text, so it is read again: at size 256,
            // a length of 254 is accepted, while 255 leads to another try with 512.
            if (length < size - 1)
            {
                std::string text = value.data();
                // A cap of 0 means no limit, and a text exactly as long as the cap still passes.
                if (reaper.extStateCap > 0 && text.size() > reaper.extStateCap)
                    throw reaper::ExtStateTooLong ("The value under \"" + key + "\" is longer than the stand-in reads.");
                return text;
            }
        }
    }
    int set_ext_state (const std::string& key, const std::string& value) override
    {
        return SetProjExtState (here(), "Velmora", key.c_str(), value.c_str());
    }

    int count_items() override { return CountMediaItems (here()); }
    reaper::ItemHandle item (int index) override { return GetMediaItem (here(), index); }
    double item_beat_attach_mode (reaper::ItemHandle item) override
    {
        return GetMediaItemInfo_Value (item, "C_BEATATTACHMODE");
    }
    bool set_item_beat_attach_mode (reaper::ItemHandle item, double value) override
    {
        return SetMediaItemInfo_Value (item, "C_BEATATTACHMODE", value);
    }
    double timebase() override { return GetSetProjectInfo (here(), "PROJECT_TIMEBASE", 0.0, false); }
    int timebase_flags() override
    {
        return static_cast<int> (GetSetProjectInfo (here(), "PROJECT_TIMEBASE_FLAGS", 0.0, false));
    }

    bool has_command (int command) override
    {
        // A command counts as present only if it has a text that isn't empty, looked up in section
        // 0, the main one.
        const char* text = kbd_getTextFromCmd (command, SectionFromUniqueID (0));
        return text != nullptr && *text != '\0';
    }
    void run_command (int command) override { Main_OnCommandEx (command, 0, here()); }
    void begin_undo() override { Undo_BeginBlock2 (here()); }
    void end_undo (const std::string& label) override { Undo_EndBlock2 (here(), label.c_str(), 13); }
    std::string undo_label() override
    {
        const char* label = Undo_CanUndo2 (here());
        return label != nullptr ? label : "";
    }
    bool undo() override { return Undo_DoUndo2 (here()) != 0; }
    // Calls must come in pairs, on then off, or the refresh count doesn't return to where it was.
    void prevent_refresh (bool on) override { PreventUIRefresh (on ? 1 : -1); }
    void refresh() override
    {
        UpdateTimeline();
        UpdateArrange();
    }

private:
    StandInReaper& reaper;

    // Asked anew on every call, so the object follows a change of the current project.
    void* here() { return &reaper.current(); }
};

} // namespace

// The caller owns the result, which keeps a reference to reaper and so must not outlive it.
std::unique_ptr<reaper::Project> make_stand_in_project (StandInReaper& reaper)
{
    return std::make_unique<StandInProject> (reaper);
}

} // namespace velmora::test
