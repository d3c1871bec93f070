#pragma once

// Every operation of the core's project as one or two calls of REAPER's functions, on the
// project the bridge finds at that moment. Required functions are called unchecked: callers
// ask connected() first.

#include "app/reaper/ReaperBridge.h"

#include <vector>

namespace vm_app
{

class ReaperBridge::ProjectOf : public velmora::reaper::Project
{
public:
    explicit ProjectOf (const ReaperBridge& owner) : bridge (owner) {}

    /** The longest extended-state value read, in bytes with the final zero: a longer value throws
        ExtStateTooLong rather than being used cut. A shared project can hold a value of any length, and
        the apply reads several on the message thread, so this is sized from the longest value of
        a real record (a three-hour song with thousands of markers, its tempo history full: 1.5 MB)
        with a margin of five times, not from what REAPER could hold. */
    static constexpr int extStateLimit = 8 * 1024 * 1024;

    int count_tempo_markers() override;
    velmora::reaper::TempoMarker tempo_marker (int index) override;
    bool delete_tempo_marker (int index) override;
    bool add_tempo_marker (int measure, double beat, double bpm, int numerator, int denominator) override;
    double measure_start (int measure) override;
    std::string format_position (int measure) override;

    int count_markers() override;
    velmora::reaper::ProjectMarker marker (int index) override;
    bool delete_marker (int index) override;
    int add_marker (bool region, double start, double end, const std::string& name, int colour) override;
    int native_colour (int red, int green, int blue) override;

    std::string ext_state (const std::string& key) override;
    int set_ext_state (const std::string& key, const std::string& value) override;

    int count_items() override;
    velmora::reaper::ItemHandle item (int index) override;
    double item_beat_attach_mode (velmora::reaper::ItemHandle item) override;
    bool set_item_beat_attach_mode (velmora::reaper::ItemHandle item, double value) override;
    double timebase() override;
    int timebase_flags() override;

    bool has_command (int command) override;
    void run_command (int command) override;
    void begin_undo() override;
    void end_undo (const std::string& label) override;
    std::string undo_label() override;
    bool undo() override;
    void prevent_refresh (bool on) override;
    void refresh() override;

private:
    const ReaperBridge& bridge;
    std::vector<char> shortValue; ///< the first buffer of every extended-state read, kept cleared
};

} // namespace vm_app
