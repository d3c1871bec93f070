#pragma once

// The user's and the engine's constraints as the beat stage reads them: plain spans and times.

#include <string>
#include <vector>

namespace velmora
{

struct Constraint;

/** Two times closer than this (seconds) are the same pin or beat anchor. */
inline constexpr double same_time_tolerance = 0.0005;

/** A Lock: no beat in [t0, t1) except the ones it holds. */
struct LockSpan
{
    double t0 = 0.0;           ///< seconds
    double t1 = 0.0;           ///< seconds
    std::vector<double> beats; ///< seconds; the beat times it holds
};

/** A ForbidBeat: no beat in [t0, t1). */
struct ForbidSpan
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0; ///< seconds
};

/** A TempoRange: beat intervals in [t0, t1] (both ends) lie from pMin to pMax seconds. */
struct TempoSpan
{
    double t0 = 0.0;   ///< seconds
    double t1 = 0.0;   ///< seconds
    double pMin = 0.0; ///< shortest beat interval, seconds, > 0
    double pMax = 0.0; ///< longest beat interval, seconds, >= pMin
    bool user = false; ///< held by the user (origin "user", or the engine's relevel step)
};

/** The constraints the beat stage obeys, sorted by kind. */
struct StageAConstraints
{
    std::vector<LockSpan> lock_spans;     ///< one per "Lock", in list order
    std::vector<ForbidSpan> forbid_spans; ///< one per "ForbidBeat", in list order
    std::vector<double> pin_times;        ///< the t of every "PinBeat", in list order
    std::vector<double> engine_pin_times; ///< the t of every "PinBeat" of origin "engine"
    std::vector<TempoSpan> tempo_spans;   ///< one per "TempoRange", stably sorted by t0
};

/** Whether a decode can follow a TempoRange: its pMin and pMax are both set and finite, pMin is
    above 0 and pMax is not below it. */
[[nodiscard]] bool tempo_range_followable (const Constraint& c) noexcept;

/** Sorts the constraints by kind; kinds other than "Lock", "ForbidBeat", "PinBeat" and
    "TempoRange" are passed over, and a time that is not set counts as 0.
    @throws DecodeError "E_CONSTRAINTS" for a TempoRange whose pMin or pMax is missing or not
    finite, whose pMin is not above 0 or whose pMax lies below its pMin. */
[[nodiscard]] StageAConstraints split_constraints (const std::vector<Constraint>& constraints);

/** Whether x lies in [t0, t1) of a lock span or a forbid span, where no fill or bridged beat
    may go. */
[[nodiscard]] bool in_lock_or_forbid_span (const StageAConstraints& constraints, double x) noexcept;

/** Whether x lies in [t0, t1) of a forbid span. */
[[nodiscard]] bool in_forbid_span (const StageAConstraints& constraints, double x) noexcept;

/** Whether x lies in [t0, t1) of a lock span. */
[[nodiscard]] bool in_lock_span (const StageAConstraints& constraints, double x) noexcept;

} // namespace velmora
