#pragma once

// A map holding every record of the document with kept members at every level, for the
// file tests.

#include "core/beatmap/beat_map.h"

namespace document_test
{

/** A valid map with every part filled, kept members in every record, and texts beyond ASCII. */
velmora::BeatMap full_map();

} // namespace document_test
