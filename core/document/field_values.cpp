/*
 * Supplies what member readers share: the plain words for a value's kind, the refusal of a wrong
 * kind, and the conversion of a JSON number to 64 bits.
 */
#include "core/document/object_reader.h"


namespace velmora
{

std::string_view kind_name (const Json& value) noexcept
{
    switch (value.kind())
    {
        case Json::Kind::null:      return "null";
        case Json::Kind::boolean:   return "true/false";
        case Json::Kind::whole:
        case Json::Kind::big_whole:
        case Json::Kind::fraction:  return "a number";
        case Json::Kind::text:      return "text";
        case Json::Kind::list:      return "a list";
        case Json::Kind::object:    return "an object";
    }
    return "a number";
}

SchemaError type_error (const ObjectReader& reader, std::string_view key, std::string_view expected, const Json& found)
{
    return SchemaError (reader.key_path (key) + ": expected " + std::string (expected) + ", found "
                        + std::string (kind_name (found)) + ".");
}

// A fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN fails both comparisons and
// is refused like 2^63 itself. Every other kind, text included, gets the same "too large"
// sentence, so callers check for a number first.
std::int64_t whole_of (const Json& value, std::string_view member_path)
{
    if (value.kind() == Json::Kind::whole)
        return value.as_int();
    if (value.kind() == Json::Kind::fraction)
    {
        // 2^63 is exact as a double, so the half-open range is tested without rounding.
        const double d = value.as_double();
        constexpr double two_63 = 9223372036854775808.0;
        if (d >= -two_63 && d < two_63)
            return static_cast<std::int64_t> (d);
    }
    throw SchemaError (std::string (member_path) + ": the number is too large.");
}

} // namespace velmora
