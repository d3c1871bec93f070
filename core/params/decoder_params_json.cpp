/*
 * Turns a DecoderParams set into a JSON document and back, with params_fields() as the one table
 * both directions walk. Reading goes from the schema mark to the version and then to the fields,
 * because the version decides which fields must be present. Each value is converted by the member
 * type its table row holds, and the finished set is checked as a whole. The first fault ends
 * reading with an exception, so a half-read set does not reach the caller. Writing settles the
 * version first and leaves out the fields newer than it.
 */
#include "core/params/decoder_params.h"

#include "core/numbers/reference_numbers.h"
#include "core/params/params_fields.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr std::string_view schema_id = "velmora.decoder-params";

    // Never returns, so the switches below can end a case or their default branch with it and need
    // no break or return there.
    [[noreturn]] void field_fault (std::string_view key, const char* fault)
    {
        throw ParamsError ("DecoderParams: the field '" + std::string (key) + "' " + fault);
    }

    /** A version as the reader takes it: 1 to 7 as a whole number or an exactly equal
        fraction, or true for 1. */
    std::optional<std::int64_t> known_version (const Json& v)
    {
        switch (v.kind())
        {
            case Json::Kind::boolean:
                if (v.as_bool())
                    return 1;
                return std::nullopt;
            case Json::Kind::whole:
                if (v.as_int() >= 1 && v.as_int() <= newest_params_version)
                    return v.as_int();
                return std::nullopt;
            case Json::Kind::fraction:
                // Comparing with each version instead of casting keeps odd values out: 2.0 gives
                // 2, while 2.5 and NaN match nothing. Casting a double outside the integer range
                // would be undefined.
                for (std::int64_t k = 1; k <= newest_params_version; ++k)
                    if (v.as_double() == static_cast<double> (k))
                        return k;
                return std::nullopt;
            default:
                return std::nullopt;
        }
    }

    /** The version as the refusal quotes it, in the words of the reference reader. */
    std::string version_text (const Json* v)
    {
        if (v == nullptr || v->kind() == Json::Kind::null)
            return "None";
        if (v->kind() == Json::Kind::boolean)
            return v->as_bool() ? "True" : "False";
        if (v->kind() == Json::Kind::text)
            return v->as_text();
        if (v->kind() == Json::Kind::fraction)
            return py_repr (v->as_double()); // as the writer would, without refusing NaN
        // A text inside may not be writable as UTF-8: a lone surrogate shows escaped, bytes that
        // are not UTF-8 not at all.
        try
        {
            return v->dump();
        }
        catch (const std::domain_error&)
        {
        }
        try
        {
            return v->dump_ascii();
        }
        catch (const std::domain_error&)
        {
            return "(a value holding text that is not UTF-8)";
        }
    }

    // A missing member and an unknown value leave by the same throw, which is why version_text
    // accepts a null pointer.
    std::int64_t read_version (const Json& document)
    {
        const Json* v = document.find ("version");
        if (v != nullptr)
            if (const auto version = known_version (*v))
                return *version;
        // The versions are spelled out here while known_version goes by newest_params_version, so
        // raising that constant means extending this text too.
        throw ParamsError ("DecoderParams version " + version_text (v)
                           + " is not known; this version reads 1, 2, 3, 4, 5, 6 and 7.");
    }

    double read_number (const Json& v, std::string_view key)
    {
        switch (v.kind())
        {
            case Json::Kind::boolean:
                return v.as_bool() ? 1.0 : 0.0;
            case Json::Kind::whole:
                return static_cast<double> (v.as_int());
            case Json::Kind::big_whole:
            {
                bool lost = false;
                const double d = v.as_number (lost);
                // Refused when the conversion reports a loss or ends in an infinity, so an
                // oversized whole number does not slip in as inf.
                if (lost || ! std::isfinite (d))
                    field_fault (key, "is too large.");
                return d;
            }
            case Json::Kind::fraction:
                return v.as_double();
            default:
                field_fault (key, "is not a number.");
        }
    }

    std::int64_t read_whole (const Json& v, std::string_view key)
    {
        switch (v.kind())
        {
            case Json::Kind::boolean:
                return v.as_bool() ? 1 : 0;
            case Json::Kind::whole:
                return v.as_int();
            case Json::Kind::big_whole:
                field_fault (key, "is too large.");
            case Json::Kind::fraction:
            {
                // Cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
                const double cut = std::trunc (v.as_double());
                // The lower bound, -2^63, fits the integer type and the upper, 2^63, does not,
                // hence >= and <. The negated form also catches NaN, for which both comparisons
                // are false; the cast below would be undefined for it.
                if (! (cut >= -9223372036854775808.0 && cut < 9223372036854775808.0))
                    field_fault (key, "is too large.");
                return static_cast<std::int64_t> (cut);
            }
            default:
                field_fault (key, "is not a number.");
        }
    }

    const Json::List& read_list (const Json& v, std::string_view key)
    {
        if (v.kind() != Json::Kind::list)
            field_fault (key, "is not a list.");
        return v.as_list();
    }

    // The alternative held by field.member selects the conversion. get_if yields a pointer to the
    // member pointer, so set.** first dereferences that and then reaches into the set.
    void read_field (DecoderParams& set, const ParamsField& field, const Json& v)
    {
        const auto key = field.key;
        if (const auto* text = std::get_if<std::string DecoderParams::*> (&field.member))
        {
            if (v.kind() != Json::Kind::text)
                field_fault (key, "is not text.");
            set.**text = v.as_text();
        }
        else if (const auto* number = std::get_if<double DecoderParams::*> (&field.member))
        {
            set.**number = read_number (v, key);
        }
        else if (const auto* whole = std::get_if<std::int64_t DecoderParams::*> (&field.member))
        {
            set.**whole = read_whole (v, key);
        }
        else if (const auto* numbers = std::get_if<std::vector<double> DecoderParams::*> (&field.member))
        {
            // Gathered aside and moved in at the end, so a bad element leaves the member as it
            // was. An empty list gives an empty vector.
            std::vector<double> values;
            for (const auto& element : read_list (v, key))
                values.push_back (read_number (element, key));
            set.**numbers = std::move (values);
        }
        else
        {
            // Just one alternative is left here, so std::get finds it; a sixth kind in
            // ParamsMember would need its own branch before this one, and another in write_field.
            const auto wholes = std::get<std::vector<std::int64_t> DecoderParams::*> (field.member);
            std::vector<std::int64_t> values;
            for (const auto& element : read_list (v, key))
                values.push_back (read_whole (element, key));
            set.*wholes = std::move (values);
        }
    }

    Json write_field (const DecoderParams& set, const ParamsField& field)
    {
        if (const auto* text = std::get_if<std::string DecoderParams::*> (&field.member))
            return Json (set.**text);
        if (const auto* number = std::get_if<double DecoderParams::*> (&field.member))
            return Json (set.**number);
        if (const auto* whole = std::get_if<std::int64_t DecoderParams::*> (&field.member))
            return Json (set.**whole);

        Json list = Json::list();
        if (const auto* numbers = std::get_if<std::vector<double> DecoderParams::*> (&field.member))
        {
            for (const double d : set.**numbers)
                list.as_list().emplace_back (d);
            return list;
        }
        for (const std::int64_t i : set.*std::get<std::vector<std::int64_t> DecoderParams::*> (field.member))
            list.as_list().emplace_back (i);
        return list;
    }
} // namespace

// A caller must expect a throw for a damaged document; params_of_map catches it and uses a
// built-in set instead.
DecoderParams DecoderParams::from_json (const Json& document)
{
    const Json* schema = document.find ("schema");
    // The order of the tests matters: as_text is reached only for a member that exists and is
    // text.
    if (schema == nullptr || schema->kind() != Json::Kind::text || schema->as_text() != schema_id)
        throw ParamsError ("This is not a DecoderParams object.");

    const std::int64_t version = read_version (document);

    DecoderParams set;
    // The document's own "decoder" member is not consulted: version 1 gives "stage-a", and 2 to 7
    // give "full".
    set.decoder = version == 1 ? "stage-a" : "full";
    for (const auto& field : params_fields())
    {
        // Newer fields keep what DecoderParams starts with. The table is not sorted by version, so
        // the loop must go on: at version 4, regrid (since 5) is passed over, but LD1 (since 2),
        // further down, is still read.
        if (field.since > version)
            continue;
        const Json* v = document.find (field.key);
        if (v == nullptr)
            field_fault (field.key, "is missing.");
        read_field (set, field, *v);
    }

    // Runs last so that it sees the whole set, including members the document did not fill.
    set.check();
    return set;
}

Json DecoderParams::to_json() const
{
    const std::int64_t version = required_version();
    Json document = Json::object();
    document.set ("schema", Json (std::string (schema_id)));
    document.set ("version", Json (version));
    document.set ("decoder", Json (decoder));
    // The same version rule as in from_json, so a document written as version 4 carries the table
    // fields the reader will demand for 4.
    for (const auto& field : params_fields())
        if (field.since <= version)
            document.set (std::string (field.key), write_field (*this, field));
    return document;
}

} // namespace velmora
