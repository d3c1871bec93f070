#pragma once

// The beat map's vocals block: made from the cached singing curve, put into a map, and its
// per-section parts kept in step with the map's detected structure.

#include "core/beatmap/beat_map.h"
#include "core/vocals/vocal_passages.h"

#include <string>
#include <vector>

namespace velmora
{

/** A version-1 block made by the rules "vocals-1": the passages of the curve, a level a beat
    of the map's beats (as a byte, ties to even), the parts of the map's detected structure,
    and "sure", all cut at the map's source duration. Reads the map only; never throws
    (beyond std::bad_alloc). */
[[nodiscard]] Vocals make_vocals (const BeatMap& map, const std::vector<float>& values, double fps, const std::string& model,
                                  const std::string& model_sha256, const VocalRules& rules);

/** The map holding the block, as a new shared block; the rest of the map is unchanged. */
[[nodiscard]] BeatMap with_vocals (BeatMap map, Vocals vocals);

/** The map with its vocals' parts computed again for its current structure. The map comes
    back as it was, block shared, when the parts are unchanged (compared exactly) or it has
    no vocals; otherwise with a copy of the block that holds the new parts. Passages, the
    singing curve and "sure" are never changed. */
[[nodiscard]] BeatMap update_vocal_passages (BeatMap map);

} // namespace velmora
