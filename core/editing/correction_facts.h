#pragma once

// The facts and words of the two kinds of tempo correction a map can carry: bars the decoder's
// relevel step counted again at half or double the tempo, and tempos the user set. Also why a
// re-analysis could not carry the user's corrections, and what became of them after one.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;
struct CarriedTempo;

/** The relevel facts of one bar. */
struct RelevelFlags
{
    bool relevelled = false;        ///< the bar carries the flag "relevelled"
    bool relevelledInRange = false; ///< it overlaps one of the relevel step's TempoRange constraints
    bool relevelledWithPin = false; ///< a relevel pin lies in that range: the step halved the tempo
};

/** "detected at double tempo" when the correction halved the tempo, else "detected at half
    tempo". */
[[nodiscard]] std::string tempo_detected_text (bool halved);

/** One triple per bar, in bar order. A relevelled bar overlaps a relevel range when one of its
    beats lies from t0 - delta (included) to t1 - delta (excluded), delta being the map's
    delta_c (0.035 s when its parameter set cannot be had); the first such range decides the
    pin flag, by relevel pins with t0 <= t <= t1. */
[[nodiscard]] std::vector<RelevelFlags> relevelled_spans (const BeatMap& map);

/** The runs of relevelled bars with the same flags and consecutive displayed numbers (one per
    bar, in bar order), "; " between them: "bars 12 to 19 (detected at half tempo); bar 40".
    Empty when no bar was relevelled. */
[[nodiscard]] std::string tempo_correction_text (const BeatMap& map, const std::vector<std::int64_t>& bar_numbers);

/** One flag per bar, in bar order: the bar has a beat within a user TempoRange's t0..t1 (ends
    included). */
[[nodiscard]] std::vector<bool> bars_in_user_tempo (const BeatMap& map);

/** The user's tempo ranges in order of their start (equal starts in map order), each as the
    displayed bars it covers and the tempo there: "bars 5 to 12 at 120 BPM; bar 30 at 90 BPM".
    A range covering no bar is left out; empty when the user set no tempo. */
[[nodiscard]] std::string user_tempo_text (const BeatMap& map, const std::vector<std::int64_t>& bar_numbers);

/** Why Re-analyse cannot carry the user's corrections over, naming corrections made outside
    the app first, else the first pin outside the bars whose tempo the user set; empty when it
    may go ahead. */
[[nodiscard]] std::string reanalyse_blocker (const BeatMap& map);

/** After a re-analysis that carried the user's tempos: which of them stay (one by its place,
    more by their number) and, for each that no longer fits or that no decode could follow, its
    place and why. Every sentence ends with a blank; empty when no range was carried. A range
    without a positive pMax expects no beats, so it never makes the report fail. */
[[nodiscard]] std::string reanalysis_tempo_report (const BeatMap& reanalysed, const CarriedTempo& carried);

} // namespace velmora
