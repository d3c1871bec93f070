#pragma once

// The core's whole view of one REAPER project. The apply, the snapshot that takes an apply back
// and the grid check work only through this interface, so they run against a project kept in
// memory as well as against REAPER itself. Indexes are REAPER's, from 0; texts are UTF-8.
// Nothing throws but ext_state: REAPER's refusals come back as false, 0, -1, empty texts or the
// default record.

#include <stdexcept>
#include <string>

namespace velmora::reaper
{

/** REAPER's opaque media item pointer. */
using ItemHandle = void*;

/** An extended-state value too long to be read whole; carries one sentence naming its key. A
    value used cut would read as a shorter record, and an apply would rewrite it as such. */
class ExtStateTooLong : public std::runtime_error
{
public:
    explicit ExtStateTooLong (const std::string& sentence) : std::runtime_error (sentence) {}
};

/** One tempo or time-signature marker of REAPER. */
struct TempoMarker
{
    double time = 0.0; ///< project seconds
    int measure = 0;
    double beat = 0.0; ///< beat position in the measure
    double bpm = 120.0;
    int numerator = 0;
    int denominator = 0;
    bool linear = false; ///< a linear tempo change towards the next marker
};

/** One marker or region of REAPER. */
struct ProjectMarker
{
    bool region = false;
    double start = 0.0; ///< project seconds
    double end = 0.0;   ///< project seconds, the region's end
    std::string name;
    int number = 0;  ///< the number REAPER shows
    int colour = 0;  ///< REAPER's native colour value, flag included
    std::string guid; ///< empty when REAPER gives none
};

class Project
{
public:
    virtual ~Project() = default;

    [[nodiscard]] virtual int count_tempo_markers() = 0;
    /** time 0, bpm 120 and zeros when REAPER refuses. */
    [[nodiscard]] virtual TempoMarker tempo_marker (int index) = 0;
    virtual bool delete_tempo_marker (int index) = 0;
    /** A new marker placed by measure and beat, never linear. */
    virtual bool add_tempo_marker (int measure, double beat, double bpm, int numerator, int denominator) = 0;
    /** The measure's start, project seconds. */
    [[nodiscard]] virtual double measure_start (int measure) = 0;
    /** The measure's number as REAPER's own display shows it; empty when that cannot be told. */
    [[nodiscard]] virtual std::string format_position (int measure) = 0;

    /** Markers and regions together. */
    [[nodiscard]] virtual int count_markers() = 0;
    /** The empty record past the last marker. */
    [[nodiscard]] virtual ProjectMarker marker (int index) = 0;
    virtual bool delete_marker (int index) = 0;
    /** REAPER picks the number; the result is REAPER's. */
    virtual int add_marker (bool region, double start, double end, const std::string& name, int colour) = 0;
    /** Always with REAPER's own-colour flag (bit 24) set. */
    [[nodiscard]] virtual int native_colour (int red, int green, int blue) = 0;

    /** The value under the section "Velmora"; empty when never written. Throws ExtStateTooLong
        for a value longer than the project can read whole. */
    [[nodiscard]] virtual std::string ext_state (const std::string& key) = 0;
    virtual int set_ext_state (const std::string& key, const std::string& value) = 0;

    [[nodiscard]] virtual int count_items() = 0;
    [[nodiscard]] virtual ItemHandle item (int index) = 0;
    [[nodiscard]] virtual double item_beat_attach_mode (ItemHandle item) = 0;
    virtual bool set_item_beat_attach_mode (ItemHandle item, double value) = 0;
    [[nodiscard]] virtual double timebase() = 0;
    [[nodiscard]] virtual int timebase_flags() = 0;

    /** False for an id REAPER does not know. */
    [[nodiscard]] virtual bool has_command (int command) = 0;
    virtual void run_command (int command) = 0;
    virtual void begin_undo() = 0;
    virtual void end_undo (const std::string& label) = 0;
    /** The label of the step undo would take back; empty when there is none. */
    [[nodiscard]] virtual std::string undo_label() = 0;
    virtual bool undo() = 0;
    virtual void prevent_refresh (bool on) = 0;
    virtual void refresh() = 0;
};

} // namespace velmora::reaper
