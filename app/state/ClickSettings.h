#pragma once

// The live click's choices as the plug-in keeps them in the host's saved state.

namespace vm_app
{

/** Levels are 0 to 1.5, in single precision as the audio thread reads them. */
struct ClickSettings
{
    bool beats = false;
    bool hits = false;
    float beatLevel = 1.0f;
    float hitLevel = 1.0f;
    bool markers = false;
    float markerLevel = 1.0f;
    bool present = false; ///< read from a saved state that held click settings, or to be written
};

} // namespace vm_app
