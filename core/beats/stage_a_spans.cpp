/*
 * Answers whether a time falls in a forbid or lock span by trying the spans in turn, as they are
 * kept in list order.
 */
#include "core/beats/stage_a_constraints.h"

namespace velmora
{

bool in_forbid_span (const StageAConstraints& constraints, double x) noexcept
{
    // The end is excluded: for a span from 1 to 2, 1.0 is inside and 2.0 is not.
    for (const auto& span : constraints.forbid_spans)
        if (span.t0 <= x && x < span.t1)
            return true;
    return false;
}

bool in_lock_span (const StageAConstraints& constraints, double x) noexcept
{
    for (const auto& span : constraints.lock_spans)
        if (span.t0 <= x && x < span.t1)
            return true;
    return false;
}

bool in_lock_or_forbid_span (const StageAConstraints& constraints, double x) noexcept
{
    return in_forbid_span (constraints, x) || in_lock_span (constraints, x);
}

} // namespace velmora
