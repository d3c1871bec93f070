#pragma once

// The tempo menu: its entries, the span its commands act on, whether they may run, and the
// command an entry stands for. Every reason for not running is a sentence returned as text.

#include "core/editing/command.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora
{

struct BeatMap;

/** Which tempo menu entry; the menu's items 301, 302 and 303 stand for 0, 1 and 2. The
    functions below take the kind as a plain whole number. */
enum class TempoCommandKind : int
{
    Double = 0,
    Halve = 1,
    HalveShifted = 2, ///< halving that keeps the other set of alternate beats
};

/** The span a tempo command acts on. */
struct TempoScope
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0; ///< seconds
    bool wholeSong = false; ///< the whole song rather than the time selection
};

/** What building a tempo command gave: a command, or the sentence why there is none. */
struct TempoCommandOutcome
{
    std::optional<Command> command; ///< a DoubleTempo or a HalveTempo
    std::string refusal;            ///< empty unless there is no command
};

/** "Double the tempo", "Halve the tempo", "Halve the tempo, shifted one beat"; empty for any
    other kind. */
[[nodiscard]] std::string tempo_command_title (int kind);

/** "Ctrl+Shift+D" for doubling, "Ctrl+Shift+H" for halving; empty for any other kind. */
[[nodiscard]] std::string tempo_command_shortcut (int kind);

/** The time selection when both ends are given and the start is below the end; else the whole
    song, 0 to the map's durationSec. */
[[nodiscard]] TempoScope tempo_range (const BeatMap& map, std::optional<double> selection_start,
                                      std::optional<double> selection_end);

/** "Tempo of the whole song", or "Tempo of the time selection, 0:12.5 to 0:20.0". */
[[nodiscard]] std::string tempo_scope_title (const TempoScope& scope);

/** Whether the tempo commands may run on map over scope. When not, the reason is written into
    reason (when given): the parameter lookup's own sentence, corrections made outside the app,
    or fewer than two beats in the scope. Other failures than an invalid argument pass through. */
[[nodiscard]] bool tempo_commands_allowed (const BeatMap& map, const TempoScope& scope, std::string* reason = nullptr);

/** The command for a menu entry: doubling for kind 0, halving (shifted for kind 2) with the
    beat beat_to_keep chooses for any other kind; or the refusal of tempo_commands_allowed, or
    the sentence that no beat can be kept. */
[[nodiscard]] TempoCommandOutcome tempo_command_for (const BeatMap& map, const TempoScope& scope, int kind);

} // namespace velmora
