#pragma once

#include <cstdint>
#include <vector>

namespace velmora
{

struct VocalPassage;

/** A place where singing starts or stops after a long silence. */
struct SungEdge
{
    double time = 0.0;    ///< seconds: the place moved onto the nearest snap time
    double at = 0.0;      ///< seconds: the place itself
    bool entry = false;   ///< singing starts here (else it stops)
    double silence = 0.0; ///< seconds without singing before an entry or after an exit
    std::uint64_t span = 0; ///< index of the joined span it belongs to
};

/** The entries and exits of the sung spans, with unit the length unit (a median bar):
    passages less than 4 units apart are joined; a span of at least 2 units gets an entry
    after at least 4 units of silence and an exit before as much (the song's start and end
    bound the first and last silence). snaps must be ascending; an edge moves onto the
    nearest of them, the earlier on a tie. Empty without passages or for a unit not above 0. */
[[nodiscard]] std::vector<SungEdge> sung_spans (const std::vector<VocalPassage>& passages, double unit, double song_start, double song_end,
                                                const std::vector<double>& snaps);

} // namespace velmora
