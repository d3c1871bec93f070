#pragma once

// The tempo commands: "this passage is at double (or half) the tempo". A command becomes one
// TempoRange constraint of the user's over the passage (and, for halving, pins on the beats
// that stay beats), which the bar decoder then re-fits the map under.

#include "core/editing/tempo_types.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct BeatMap;
struct BeatSearchRecord;

/** Applies a tempo correction to a copy of map. Refusals come back in the result, in this
    order: "E_NO_BARS" (no bar decoder parameter set; the failure's own sentence),
    "E_CONSTRAINTS" (a user correction other than TempoRange and PinBeat), then the refusals
    of check_tempo_command. A halving tries the second phase of its pins too, when they differ,
    and takes the better fit (both fit: the second; neither: the second only with strictly
    more beats found). The given map is not changed. `earlier` is handed to the re-fits
    (refit_after_tempo).
    @throws the failures of the re-fit, unchanged. */
[[nodiscard]] TempoResult apply_tempo_change (const BeatMap& map, const TempoChange& change,
                                              const BeatSearchRecord* earlier = nullptr);

/** Whether a halving takes the re-fit of its second pin phase over that of its first: when the
    second fits its range; when neither fits, only when the second found strictly more beats
    (a tie keeps the first). */
[[nodiscard]] bool prefer_second_phase (const TempoFit& first, const TempoFit& second) noexcept;

/** The correction a tempo change asks for: the TempoRange (id and seq the map's next free
    constraint id F; t0..t1 the change's range widened to its first and last beats and their
    anchor times, plus 1 us either side; pMin..pMax the new beat length g divided and
    multiplied by 1 + eps_tr; meters from range_meters) and, for halving, a PinBeat on each
    beat of halving_pins (ids F + 1, F + 2 ...). alternate selects the second phase of the
    halving pins.
    @throws TempoRefusal "E_RANGE" (fewer than two neighbouring beats in the range), "E_TEMPO"
    (g below I_min or above I_max) or "E_KEEP" (halving without a keep time, or none of the
    range's beats within 0.5 ms of it that is not "bridged"); std::overflow_error when the
    constraint ids run out. */
[[nodiscard]] TempoCorrection check_tempo_command (const BeatMap& map, const TempoChange& change,
                                                   const DecoderParams& params, bool alternate);

/** The meters a corrected range allows: the evidence's dominant meter first; for doubling
    (kind 0) the other meters of its meter set follow, each once, ascending. */
[[nodiscard]] std::vector<std::int64_t> range_meters (const BeatMap& map, std::int32_t kind);

} // namespace velmora
