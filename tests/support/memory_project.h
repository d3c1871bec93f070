/*
 * Keeps tempo markers, project markers and extended state in public containers, so a test can fill
 * them beforehand and read them afterwards. The overrides work on those containers directly: an
 * index is a vector position, checked through valid(), and a bad one yields a default value or
 * false. Musical time is not modelled, and the item, command and undo calls give fixed answers.
 */
#pragma once

// A REAPER project kept in memory, answering as REAPER does where the apply record looks:
// markers with numbers and GUIDs, tempo markers, the extended state, refusals on demand.

#include "core/reaper/project.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora::test
{

class MemoryProject : public reaper::Project
{
public:
    std::vector<reaper::TempoMarker> tempoMarkers;
    std::vector<reaper::ProjectMarker> markers;
    std::map<std::string, std::string> extState;
    std::vector<std::string> writtenKeys; ///< every set_ext_state key, in call order
    bool refuseMarkerDeletion = false;
    int nextGuid = 1;

    int count_tempo_markers() override { return static_cast<int> (tempoMarkers.size()); }
    reaper::TempoMarker tempo_marker (int index) override
    {
        return valid (index, tempoMarkers.size()) ? tempoMarkers[static_cast<std::size_t> (index)] : reaper::TempoMarker {};
    }
    bool delete_tempo_marker (int index) override
    {
        if (! valid (index, tempoMarkers.size()))
            return false;
        // Later markers move down one index, so a caller deleting several must go from the last to
        // the first.
        tempoMarkers.erase (tempoMarkers.begin() + index);
        return true;
    }
    bool add_tempo_marker (int measure, double beat, double bpm, int numerator, int denominator) override
    {
        // Appended in call order, not sorted by measure, and the leading 0.0 stays whatever the
        // measure is.
        tempoMarkers.push_back ({0.0, measure, beat, bpm, numerator, denominator, false});
        return true;
    }
    // Measures are 2 s long whatever tempo markers were added: measure 3 starts at 6.0.
    double measure_start (int measure) override { return 2.0 * measure; }
    std::string format_position (int measure) override { return std::to_string (measure + 1); }

    int count_markers() override { return static_cast<int> (markers.size()); }
    reaper::ProjectMarker marker (int index) override
    {
        return valid (index, markers.size()) ? markers[static_cast<std::size_t> (index)] : reaper::ProjectMarker {};
    }
    bool delete_marker (int index) override
    {
        if (refuseMarkerDeletion || ! valid (index, markers.size()))
            return false;
        markers.erase (markers.begin() + index);
        return true;
    }
    int add_marker (bool region, double start, double end, const std::string& name, int colour) override
    {
        // The new number is one above the highest of the same kind, with regions and markers
        // counted apart: markers 1 and 3 give 4, so a gap is not filled.
        int number = 1;
        for (const auto& m : markers)
            if (m.region == region && m.number >= number)
                number = m.number + 1;
        // The GUID counter does not go back on deletion, so a marker added again gets a new GUID
        // even where its number repeats.
        markers.push_back ({region, start, end, name, number, colour, "{G" + std::to_string (nextGuid++) + "}"});
        return number;
    }
    // Red takes the lowest byte and bit 24 is set as well: (255, 128, 0) gives 0x10080FF, and
    // black gives 0x1000000 rather than 0.
    int native_colour (int red, int green, int blue) override { return red | (green << 8) | (blue << 16) | 0x1000000; }

    std::string ext_state (const std::string& key) override
    {
        const auto found = extState.find (key);
        // A missing key and a key stored with an empty value both read as empty text.
        return found == extState.end() ? std::string() : found->second;
    }
    int set_ext_state (const std::string& key, const std::string& value) override
    {
        writtenKeys.push_back (key);
        extState[key] = value;
        return 1;
    }

    int count_items() override { return 0; }
    reaper::ItemHandle item (int) override { return nullptr; }
    double item_beat_attach_mode (reaper::ItemHandle) override { return -1.0; }
    bool set_item_beat_attach_mode (reaper::ItemHandle, double) override { return false; }
    double timebase() override { return 0.0; }
    int timebase_flags() override { return 0; }
    bool has_command (int) override { return false; }
    void run_command (int) override {}
    void begin_undo() override {}
    void end_undo (const std::string&) override {}
    std::string undo_label() override { return {}; }
    bool undo() override { return false; }
    void prevent_refresh (bool) override {}
    void refresh() override {}

private:
    static bool valid (int index, std::size_t size) { return index >= 0 && static_cast<std::size_t> (index) < size; }
};

} // namespace velmora::test
