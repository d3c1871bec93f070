#pragma once

#include "core/codec/binary_field.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <string_view>
#include <vector>

namespace velmora
{

/** A compact curve over the song: point k lies at t[k] seconds with the value v.bytes[k] / 255
    (0 to 1). Read as a line through its points, flat before the first and after the last. The
    reader and the writer refuse a curve whose two lengths differ; the lookup, which may meet a
    curve built in memory, uses the shorter. */
struct Curve
{
    std::vector<double> t; ///< seconds, rising
    BinaryField v;         ///< one byte a point; a maker quantises p as round (p x 255), ties to even
    KeptMembers extras;    ///< members the reader did not consume

    /** "t" (numbers with a fraction), "v" (binary text), then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads a curve object ("evidence.novelty", "structure.energy", "vocals.singing"): "t" a list
    of numbers, "v" a binary text of one byte for each time, both required; "v" is unpacked no
    further than one byte for each time.
    @throws SchemaError "<path>.v: expected 3 bytes, one for each time, found more." or
    "<path>.v: expected as many values as times (3), found 2." and the like. */
[[nodiscard]] Curve curve_from_json (Json value, std::string_view path);

/** The curve's value at seconds, from 0 to 1: 0.0 for a curve without points; the first point's
    value at or before its time, the last point's at or after its time; otherwise the straight
    line between the two points around seconds (found by binary search). Never throws. */
[[nodiscard]] double curve_value_at (const Curve& curve, double seconds) noexcept;

/** Refuses a curve whose lengths differ and kept members that are not UTF-8. @throws SchemaError */
void check_writable (const Curve& curve, std::string_view path);

} // namespace velmora
