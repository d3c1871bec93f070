/*
 * Supplies the titles and shortcuts of the tempo menu and turns a chosen entry into a command.
 * Control runs from a time selection to a scope, through the check whether tempo commands may run
 * on it, to a DoubleTempo or HalveTempo with the scope's ends. Building a command repeats that
 * check itself, so callers needn't run it first. Nothing is applied to the map here.
 */
#include "core/editing/tempo_menu.h"

#include "core/beatmap/beat_map.h"
#include "core/decoder/redecode.h"
#include "core/editing/beat_queries.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/halving.h"
#include "core/text/clock_text.h"

#include <stdexcept>

namespace velmora
{
namespace
{

// Returns false in every case, so a check can store its sentence and fail in one return statement;
// a null reason drops the sentence.
bool refuse (std::string* reason, std::string sentence)
{
    if (reason != nullptr)
        *reason = std::move (sentence);
    return false;
}

} // namespace

std::string tempo_command_title (int kind)
{
    switch (kind)
    {
        case static_cast<int> (TempoCommandKind::Double): return "Double the tempo";
        case static_cast<int> (TempoCommandKind::Halve): return "Halve the tempo";
        case static_cast<int> (TempoCommandKind::HalveShifted): return "Halve the tempo, shifted one beat";
        default: return {};
    }
}

std::string tempo_command_shortcut (int kind)
{
    switch (kind)
    {
        case static_cast<int> (TempoCommandKind::Double): return "Ctrl+Shift+D";
        case static_cast<int> (TempoCommandKind::Halve): return "Ctrl+Shift+H";
        default: return {};
    }
}

TempoScope tempo_range (const BeatMap& map, std::optional<double> selection_start, std::optional<double> selection_end)
{
    // Equal ends count as no selection, so an empty one falls back to the whole song.
    if (selection_start.has_value() && selection_end.has_value() && *selection_start < *selection_end)
        return TempoScope { *selection_start, *selection_end, false };
    return TempoScope { 0.0, map.source.durationSec, true };
}

std::string tempo_scope_title (const TempoScope& scope)
{
    if (scope.wholeSong)
        return "Tempo of the whole song";
    return "Tempo of the time selection, " + format_clock (scope.t0, 1) + " to " + format_clock (scope.t1, 1);
}

// The checks run in a fixed order and the first to fail supplies the sentence: decoder parameters,
// outside corrections, then the beat count. Two beats are the minimum.
bool tempo_commands_allowed (const BeatMap& map, const TempoScope& scope, std::string* reason)
{
    try
    {
        (void) full_params_of_map (map);
    }
    catch (const std::invalid_argument& e)
    {
        return refuse (reason, e.what());
    }
    if (has_outside_corrections (map))
        return refuse (reason, "This beat map has beat corrections made outside the app that the tempo commands can't "
                               "carry over.");
    if (beats_in_range (map, scope.t0, scope.t1).size() >= 2)
        return true;
    if (scope.wholeSong)
        return refuse (reason, "The song has fewer than two beats.");
    return refuse (reason, "The time selection holds fewer than two beats: make a longer time selection.");
}

TempoCommandOutcome tempo_command_for (const BeatMap& map, const TempoScope& scope, int kind)
{
    TempoCommandOutcome outcome;
    // The refusal is written straight into the outcome, which then goes back without a command.
    if (! tempo_commands_allowed (map, scope, &outcome.refusal))
        return outcome;
    if (kind == static_cast<int> (TempoCommandKind::Double))
    {
        outcome.command = DoubleTempo { scope.t0, scope.t1 };
        return outcome;
    }
    // Parity picks which of the two alternate sets of beats stays. Only HalveShifted gives 1; a
    // kind outside the enum ends up here too and is treated as a plain halving.
    const int parity = kind == static_cast<int> (TempoCommandKind::HalveShifted) ? 1 : 0;
    if (const auto keep = beat_to_keep (map, scope.t0, scope.t1, parity))
        outcome.command = HalveTempo { scope.t0, scope.t1, *keep };
    else
        outcome.refusal = "The time selection has no beat to keep for that: make a longer time selection.";
    return outcome;
}

} // namespace velmora
