#pragma once

#include "core/beatmap/evidence.h"
#include "core/decoder/cached_analysis.h"

#include <cstdint>

namespace velmora
{

/** The evidence record of a fresh analysis: 50 frames a second, the beat and downbeat logits
    coded over [zLo, zHi], both onset envelopes (hop 64 at 22050 Hz) coded against their own
    99.9th percentile ("n" counts both), the given dominant meter and the meters 2 to 7.
    Requires zLo < zHi.
    @throws DecodeError (code "E_IO") when either onset envelope is empty, or when the beat and
    downbeat arrays, or the two onset envelopes, differ in length. */
[[nodiscard]] Evidence make_evidence (const CachedAnalysis& analysis, std::int64_t dominant_meter, double zLo, double zHi);

} // namespace velmora
