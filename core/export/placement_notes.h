#pragma once

// The advice the export box shows under the chosen files: where each file goes so that it
// lines up with the song in a DAW or on a console.

#include "core/export/export_settings.h"

#include <string>

namespace velmora
{

/** The paragraph for the chosen files (UTF-8), "" when nothing needs saying. mapOffset is the
    open map's own project offset (0 without a song); the settings' projectOffset wins. */
[[nodiscard]] std::string placement_notes (const ExportSettings& settings, double mapOffset);

/** Seconds with up to 3 decimals and at least one: "2.5 s", "2.0 s", "0.125 s" (the editing
    commands' seconds_text always writes 3). */
[[nodiscard]] std::string short_seconds_text (double seconds);

/** "at the start of the project" below 0.0005 s, else "at " and the seconds text. */
[[nodiscard]] std::string at_time_text (double seconds);

} // namespace velmora
