#pragma once

// The MIDI tempo map (" tempo map.mid"): the export bar grid as a Standard MIDI File of format
// 1 at 960 ticks a quarter note, with a tempo track (signatures, tempos, section and marker
// texts) and a guide track (a percussion note on every beat, the downbeat on a note of its own).
// Each tempo is worked out from the time still to cover, so rounding to whole microseconds
// never drifts: the file's time at every tempo change stays within half a microsecond per
// quarter note of the map's.

#include "core/export/midi_events.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;
struct ExportGrid;

struct MidiOptions
{
    std::optional<double> offset; ///< where map time 0 lies in the project; absent: the source's projectOffsetSec
    bool withMarkers = false;     ///< also write the user's markers
};

/** A marker text of the tempo track. */
struct MidiMark
{
    double time = 0.0; ///< project seconds
    std::string name;  ///< UTF-8 bytes as stored
};

/** The file's bytes for the map: its export bar grid (fillers of up to 255 beats), the sections
    as marks and, when asked for, the user's markers after them.
    @throws ExportError as midi_file_bytes does; errors of the export bar grid pass through. */
[[nodiscard]] MidiBytes write_midi_tempo_map (const BeatMap& map, const MidiOptions& options);

/** The file's bytes for a grid and its marks.
    @throws ExportError for a bar whose denominator is not 1 to 64 in powers of two, a bar of
            more than 255 beat units, a tempo outside 1 to 16777215 microseconds per quarter
            note, or a grid of more than 2^28 - 1 ticks. */
[[nodiscard]] MidiBytes midi_file_bytes (const ExportGrid& grid, const std::vector<MidiMark>& marks);

} // namespace velmora
