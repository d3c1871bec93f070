#pragma once

// The small files of an export plan (the CSVs and the MIDI tempo map), rendered whole in
// memory with the title the export box and the outcome show.

#include "core/export/export_plan.h"

namespace velmora
{

/** Renders one small file of the plan by its kind into file.bytes and sets its title; a file
    with nothing to write gets its note and no bytes. The WAV kinds are not rendered here.
    @throws ExportError (or the writers' other exceptions) when a writer refuses; the title
            then stays as far as it was made. */
void render_planned_file (const BeatMap& map, const ExportSettings& settings, PlannedFile& file);

} // namespace velmora
