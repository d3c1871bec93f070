/*
 * Turns plain values, lists and optionals into Json and completes a record's object with the
 * members it was read with but does not know. A record collects its own pairs through add_member
 * and then hands the object to append_kept_keys, which moves it into the finished value. While a
 * KeptMarkers is active, that step leaves a single marker pair instead of copying the kept ones.
 * all_numbers_finite stands apart from this path and walks a Json value that is already built.
 */
#include "core/document/record_writer.h"

#include "core/document/kept_texts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace velmora
{

void add_member (Json::Object& object, std::string_view key, Json value)
{
    object.emplace_back (std::string (key), std::move (value));
}

Json append_kept_keys (Json::Object written, const KeptMembers& extras)
{
    if (extras.empty())
        return Json (std::move (written));
    if (auto* texts = KeptMarkers::active(); texts != nullptr)
    {
        // mark gets the object before the marker pair joins it, so the marker's key is not among
        // the keys it is shown. The index it returns becomes the marker's value.
        const auto index = texts->mark (written, extras);
        add_member (written, KeptMarkers::key, Json (index));
        return Json (std::move (written));
    }
    const auto& members = extras.members();
    std::vector<bool> kept;
    {
        // Views into written's keys, which move once it grows.
        std::vector<std::string_view> own;
        own.reserve (written.size());
        for (const auto& pair : written)
            own.emplace_back (pair.first);
        kept = kept_pairs_written (members, own);
    }
    written.reserve (written.size() + members.size());
    // With own keys a and b and kept pairs b, c, c the flags are false, true, false: only the
    // first c is copied.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (kept[i])
            written.push_back (members[i]);
    return Json (std::move (written));
}

namespace
{

template <typename Value>
Json list_of (const std::vector<Value>& values)
{
    Json::List list;
    list.reserve (values.size());
    for (const auto& v : values)
        list.emplace_back (v);
    return Json (std::move (list));
}

template <typename Value>
Json optional_of (const std::optional<Value>& value)
{
    // Tests presence, not the value: an optional holding 0 or an empty text is still written as
    // that value.
    return value ? Json (*value) : Json();
}

} // namespace

Json list_json (const std::vector<double>& values) { return list_of (values); }
Json list_json (const std::vector<std::int64_t>& values) { return list_of (values); }
Json list_json (const std::vector<std::string>& values) { return list_of (values); }

Json optional_json (const std::optional<double>& value) { return optional_of (value); }
Json optional_json (const std::optional<std::int64_t>& value) { return optional_of (value); }
Json optional_json (const std::optional<std::string>& value) { return optional_of (value); }

bool all_numbers_finite (const Json& value) noexcept
{
    switch (value.kind())
    {
        case Json::Kind::fraction:
            return std::isfinite (value.as_double());
        case Json::Kind::list:
            for (const auto& entry : value.as_list())
                if (! all_numbers_finite (entry))
                    return false;
            return true;
        case Json::Kind::object:
            for (const auto& [key, member] : value.as_object())
                if (! all_numbers_finite (member))
                    return false;
            return true;
        // The remaining kinds hold neither a fraction nor nested values, so there is nothing to
        // test.
        default:
            return true;
    }
}

} // namespace velmora
