#pragma once

// The facts of the two kinds of tempo correction a map can carry, as the song view shows them:
// the bars the decoder's relevel step counted again at half or double the tempo, and the tempos
// the user set with the tempo commands.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;

/** What the relevel step did to one bar. */
struct RelevelFlags
{
    bool relevelled = false;        ///< the bar carries "relevelled"
    bool relevelledInRange = false; ///< it overlaps one of the relevel step's tempo ranges
    bool relevelledWithPin = false; ///< a relevel pin lies in that range: the tempo was halved
};

/** "detected at double tempo" when halved, else "detected at half tempo". */
[[nodiscard]] std::string tempo_detected_text (bool halved);

/** One entry per bar. A relevelled bar overlaps a relevel range when one of its beats lies from
    t0 - delta_c (included) to t1 - delta_c (excluded); only the first such range is looked at.
    delta_c is that of the map's full decoder parameters, 0.035 s when they cannot be had. */
[[nodiscard]] std::vector<RelevelFlags> relevelled_spans (const BeatMap& map);

/** "bars 12 to 19 (detected at half tempo); bar 40 (detected at double tempo); bars 52 to 53":
    runs of relevelled bars by their displayed numbers (one per bar), a run breaking where the
    numbers do or the flags differ; empty when no bar was relevelled. */
[[nodiscard]] std::string tempo_correction_text (const BeatMap& map, const std::vector<std::int64_t>& numbers);

/** One flag per bar: it holds a beat inside a TempoRange the user set (ends included). */
[[nodiscard]] std::vector<std::uint8_t> bars_in_user_tempo (const BeatMap& map);

/** "bars 5 to 12 at 120 BPM; bar 30 at 90 BPM": the user's tempo ranges by start (equal starts
    in map order), each with the displayed numbers of the first and last bar holding a beat in
    it and its median tempo when there is one; a range over no bar is left out. Empty when the
    user set no tempo. */
[[nodiscard]] std::string user_tempo_text (const BeatMap& map, const std::vector<std::int64_t>& numbers);

} // namespace velmora
