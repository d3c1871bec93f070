/*
 * Tests a time span against the constraint's range, looking for both ends before dereferencing
 * either.
 */
#include "core/beatmap/constraint.h"

namespace velmora
{

bool Constraint::overlaps (double a, double b) const noexcept
{
    return t0.has_value() && t1.has_value() && b >= *t0 && a <= *t1;
}

} // namespace velmora
