#pragma once

// The records of the tempo corrections: what the user (or the decoder's relevel step) asks
// for, the constraints a check builds from it, and the re-fitted outcome with its measure of
// fit.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** A tempo correction to apply to a range of a map. */
struct TempoChange
{
    std::int32_t kind = 0;     ///< 0 doubles the tempo, 1 halves it
    double t0 = 0.0;           ///< seconds; the range
    double t1 = 0.0;
    std::optional<double> keep; ///< seconds; halving only: the time of the beat that stays a beat
};

/** A tempo command's refusal inside the checks; apply_tempo_change turns it into its result. */
struct TempoRefusal
{
    std::string_view code; ///< "E_RANGE", "E_TEMPO" or "E_KEEP"
    std::string message;   ///< the sentence for the user
};

/** The constraints that one tempo command adds. */
struct TempoCorrection
{
    Constraint range;             ///< the TempoRange, of origin "user"
    std::vector<Constraint> pins; ///< halving's PinBeat constraints, in pin order
    double beatLength = 0.0;      ///< seconds; the new beat length
};

/** A gap between two beats of a re-fitted map that the old map bridged across a quiet passage. */
struct QuietPassage
{
    double start = 0.0; ///< seconds
    double end = 0.0;   ///< seconds
};

/** How well a re-fitted map fills a corrected range. */
struct TempoFit
{
    std::int64_t beatsFound = 0;    ///< beats of the re-fitted map within the range
    std::int64_t beatsExpected = 0; ///< the fewest beats the range should hold
    std::int64_t restarts = 0;      ///< segment starts at or near the range the old map does not explain
    std::optional<double> firstRestart; ///< seconds; the first of them
    std::vector<QuietPassage> quietPassages;

    /** The range is filled: at least the expected beats and no restart. */
    [[nodiscard]] bool fits() const noexcept { return beatsFound >= beatsExpected && restarts == 0; }
};

/** The outcome of a tempo correction. A refusal leaves ok false with only code and message. */
struct TempoResult
{
    bool ok = false;
    std::string code;    ///< refusal code; empty on success
    std::string message; ///< refusal sentence; empty on success
    BeatMap map;         ///< the re-fitted map
    Constraint range;    ///< the TempoRange that was added
    std::vector<Constraint> pins;         ///< the PinBeat constraints that were added
    double beatLength = 0.0;              ///< seconds
    std::vector<std::int64_t> droppedIds; ///< ids of the map's constraints that the merge removed
    TempoFit fit;
    std::vector<std::string> warnings;    ///< the decoder's warnings from the re-fit
};

/** The name the decoder's relevel step knows the outcome by. */
using TempoOutcome = TempoResult;

/** A map's constraints merged with one tempo correction. */
struct ConstraintMerge
{
    std::vector<Constraint> constraints;  ///< the new list
    std::vector<std::int64_t> droppedIds; ///< ids of the removed constraints, in the order met
};

} // namespace velmora
