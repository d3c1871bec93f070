/*
 * Reads single manifest members by kind and turns a missing or unsuitable one into the same
 * DecodeError.
 */
#include "core/decoder/manifest_fields.h"

#include "core/decoder/decode_error.h"

#include <cmath>

namespace velmora
{

void manifest_missing (std::string_view key, std::string_view kind)
{
    throw DecodeError ("E_IO", "The manifest of the analysis has no " + std::string (kind) + " '" + std::string (key) + "'.");
}

std::int64_t manifest_whole_number (const Json& manifest, std::string_view key)
{
    if (const Json* v = manifest.find (key))
    {
        if (v->kind() == Json::Kind::whole)
            return v->as_int();
        if (v->kind() == Json::Kind::fraction)
        {
            const double d = v->as_double();
            // The range is tested before the cast, which would be undefined outside it. The upper
            // bound is exclusive because 2^63 itself does not fit; infinity equals its own floor
            // and is stopped here too, while 44100.5 and NaN fail the first test.
            if (d == std::floor (d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return static_cast<std::int64_t> (d);
        }
    }
    // Reached for a missing key as well as an unsuitable value; the call does not return, so no
    // result is needed after it.
    manifest_missing (key, "whole number");
}

std::optional<std::string> manifest_text_or_null (const Json& manifest, std::string_view key)
{
    if (const Json* v = manifest.find (key))
    {
        if (v->kind() == Json::Kind::text)
            return v->as_text();
        if (v->kind() == Json::Kind::null)
            return std::nullopt;
    }
    manifest_missing (key, "text");
}

} // namespace velmora
