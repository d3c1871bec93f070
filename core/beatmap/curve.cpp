#include "core/beatmap/curve.h"

#include "core/document/object_reader.h"
#include "core/document/schema_error.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace velmora
{

Json Curve::to_json() const
{
    Json::Object o;
    add_member (o, "t", list_json (t));
    add_member (o, "v", Json (encode_binary_text (v)));
    return append_kept_keys (std::move (o), extras);
}

Curve curve_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Curve curve;
    curve.t = r.number_list ("t");
    // Unpacked no further than one byte for each time, as the evidence's arrays are, so a field
    // far longer than its times costs no more than a right one.
    curve.v = r.binary ("v", curve.t.size(), "time");
    // Checked as soon as it is decoded, before another field is.
    if (curve.v.bytes.size() != curve.t.size())
        throw SchemaError (r.key_path ("v") + ": expected as many values as times (" + std::to_string (curve.t.size())
                           + "), found " + std::to_string (curve.v.bytes.size()) + ".");
    curve.extras = r.take_rest();
    return curve;
}

double curve_value_at (const Curve& curve, double seconds) noexcept
{
    const auto& t = curve.t;
    const auto& v = curve.v.bytes;
    const std::size_t m = std::min (t.size(), v.size());
    if (m == 0)
        return 0.0;
    // Written as "not after" so that a NaN time gives the first value, not NaN.
    if (! (seconds > t[0]))
        return v[0] / 255.0;
    if (seconds >= t[m - 1])
        return v[m - 1] / 255.0;

    // The first point after seconds; t[m - 1] is after it, t[0] is not, so 1 <= i <= m - 1
    // also when the times are out of order.
    std::size_t lo = 1;
    std::size_t hi = m - 1;
    while (lo < hi)
    {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (t[mid] > seconds)
            hi = mid;
        else
            lo = mid + 1;
    }
    const std::size_t i = lo;
    const double a = v[i - 1] / 255.0;
    const double b = v[i] / 255.0;
    const double d = t[i] - t[i - 1];
    if (! (d > 0.0))
        return a;
    return a + (b - a) * (seconds - t[i - 1]) / d;
}

void check_writable (const Curve& curve, std::string_view path)
{
    // The reader takes one value for each time and no other count.
    if (curve.v.bytes.size() != curve.t.size())
        throw unwritable (std::string (path) + ".v", "its value count " + std::to_string (curve.v.bytes.size())
                                                          + " differs from its time count " + std::to_string (curve.t.size()));
    check_writable_extras (curve.extras, path);
}

} // namespace velmora
