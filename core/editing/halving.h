#pragma once

// Which beats stay beats when the tempo of a range is halved: every other beat goes, and the
// choice of which half stays follows a neighbouring earlier correction when there is one, else
// the places of the beats in their bars.

#include <cstddef>
#include <optional>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The beat among indices (not "bridged") that continues, at the halved tempo, the grid of a
    neighbouring earlier tempo correction (a TempoRange of the user's or of the relevel step
    whose pMin..pMax holds twice the range's median beat length). The nearest beat inside such
    a correction before the range is tried first, then the nearest after it; for parity 0 the
    beat 2 or 4 beats away from it is looked for, for parity 1 the beat 1 or 3 away, within half
    a beat and without a segment start between. None when nothing matches. */
[[nodiscard]] std::optional<std::size_t> continue_halved_grid (const BeatMap& map, const std::vector<std::size_t>& indices,
                                                               int parity);

/** The time of the beat that halving the range t0..t1 keeps by default: the beat that
    continues a neighbouring correction's grid, else the first beat of the range whose place in
    its bar has the parity (0: the downbeat, the third beat ...; 1: the others) and that is not
    "bridged"; none when there is no such beat. */
[[nodiscard]] std::optional<double> beat_to_keep (const BeatMap& map, double t0, double t1, int parity);

/** The beats that halving pins: keep_index in its own run, and in every other run of the range
    the first beat an even number of beats from its segment's anchor (with alternate, the run's
    first beat of the wanted parity when that lies an odd number away). At most one per run, in
    run order. keep_index must be one of indices. */
[[nodiscard]] std::vector<std::size_t> halving_pins (const BeatMap& map, const std::vector<std::size_t>& indices,
                                                     std::size_t keep_index, bool alternate);

} // namespace velmora
