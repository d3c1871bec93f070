/*
 * Sorts a mixed constraint list into the per-kind lists the beat stage reads, in one pass. Tempo
 * ranges go through tempo_span_of, which throws on the first unusable one, so no partial result is
 * returned.
 */
#include "core/beats/stage_a_constraints.h"

#include "core/beatmap/constraint.h"
#include "core/decoder/decode_error.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
// A range without usable interval limits would reach the fills as a zero or undefined mean
// interval and end the decode with an arithmetic fault; it is refused here in words instead.
TempoSpan tempo_span_of (const Constraint& c)
{
    const double t0 = c.t0.value_or (0.0);
    const double t1 = c.t1.value_or (0.0);
    // This test must come before the return below, which dereferences pMin and pMax without
    // looking.
    if (! tempo_range_followable (c))
        throw DecodeError ("E_CONSTRAINTS",
                           "The tempo range from " + py_repr (t0) + " s to " + py_repr (t1)
                               + " s cannot be followed because its shortest and longest beat intervals are not both "
                                 "set, above zero and in order. Set the range again or remove it.");
    return { t0, t1, *c.pMin, *c.pMax, c.is_user_or_relevel() };
}
} // namespace

bool tempo_range_followable (const Constraint& c) noexcept
{
    // Presence is tested first so that the later terms may dereference. Equal limits pass: 0.5 and
    // 0.5 ask for one fixed interval.
    return c.pMin && c.pMax && std::isfinite (*c.pMin) && std::isfinite (*c.pMax) && *c.pMin > 0.0 && *c.pMax >= *c.pMin;
}

StageAConstraints split_constraints (const std::vector<Constraint>& constraints)
{
    StageAConstraints split;
    for (const auto& c : constraints)
    {
        if (c.kind == "Lock")
            split.lock_spans.push_back ({ c.t0.value_or (0.0), c.t1.value_or (0.0), c.beats.value_or (std::vector<double> {}) });
        else if (c.kind == "ForbidBeat")
            split.forbid_spans.push_back ({ c.t0.value_or (0.0), c.t1.value_or (0.0) });
        else if (c.kind == "PinBeat")
        {
            // An engine pin goes into both lists, so code that reads pin_times sees it like one
            // from the user.
            split.pin_times.push_back (c.t.value_or (0.0));
            if (c.origin == "engine")
                split.engine_pin_times.push_back (c.t.value_or (0.0));
        }
        else if (c.kind == "TempoRange")
            split.tempo_spans.push_back (tempo_span_of (c));
    }
    // Spans that start together keep their list order, which makes the result repeatable.
    std::stable_sort (split.tempo_spans.begin(), split.tempo_spans.end(),
                      [] (const TempoSpan& a, const TempoSpan& b) { return a.t0 < b.t0; });
    return split;
}

} // namespace velmora
