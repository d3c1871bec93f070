#pragma once

// Carrying ids over a re-decode: a beat that did not move keeps its id, and so does a bar
// that starts on such a beat, so a correction never renumbers what the user did not touch.

#include <cstdint>
#include <vector>

namespace velmora
{

struct Bar;
struct Beat;
struct Constraint;

/** The "t" of every PinBeat (0 when unset), sorted ascending, seconds. */
[[nodiscard]] std::vector<double> pin_times (const std::vector<Constraint>& constraints);

/** The time a re-decode holds a beat to: its "t" when it is locked, has no tModel or lies
    within 0.0005 s of one of the sorted pin times; otherwise its tModel. */
[[nodiscard]] double anchor_time (const Beat& beat, const std::vector<double>& pins);

/** Gives the new beats and bars their final ids. Walking both beat lists in time order, a new
    beat whose anchor (under the new pins) lies within 0.0005 s of the next unmatched old
    beat's anchor (under the old pins) takes that beat's id; any other gets a fresh one. Each
    new bar's startBeatId follows its beat, and a bar starting on the start beat of an old bar
    takes that bar's id (each old id once); any other gets a fresh one. Fresh ids count up
    from the next free ids, or from above the largest old id when that is higher.
    @throws std::logic_error "carry_ids: a bar starts at a beat the decode does not have."
    when a new bar names a beat id that no new beat has. */
void carry_ids (const std::vector<Beat>& old_beats, std::vector<Beat>& new_beats, std::vector<Bar>& new_bars,
                const std::vector<Bar>& old_bars, std::int64_t next_beat_id, std::int64_t next_bar_id,
                const std::vector<double>& old_pins, const std::vector<double>& new_pins);

} // namespace velmora
