#include "core/document/record_writer.h"

#include "core/document/kept_texts.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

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
        const auto index = texts->mark (written, extras);
        add_member (written, KeptMarkers::key, Json (index));
        return Json (std::move (written));
    }
    const std::size_t own = written.size();
    // Views into extras, which stays put while the result grows.
    std::unordered_set<std::string_view> kept_keys;
    written.reserve (own + extras.size());
    for (const auto& kept : extras)
    {
        const auto& key = kept.first;
        const auto own_end = written.begin() + static_cast<std::ptrdiff_t> (own);
        if (std::any_of (written.begin(), own_end, [&key] (const auto& pair) { return pair.first == key; }))
            continue;
        if (! kept_keys.insert (key).second)
            continue;
        written.emplace_back (key, kept.second);
    }
    return Json (std::move (written));
}

Json list_json (const std::vector<double>& values)
{
    Json::List list;
    list.reserve (values.size());
    for (const double v : values)
        list.emplace_back (v);
    return Json (std::move (list));
}

Json list_json (const std::vector<std::int64_t>& values)
{
    Json::List list;
    list.reserve (values.size());
    for (const std::int64_t v : values)
        list.emplace_back (v);
    return Json (std::move (list));
}

Json list_json (const std::vector<std::string>& values)
{
    Json::List list;
    list.reserve (values.size());
    for (const auto& v : values)
        list.emplace_back (v);
    return Json (std::move (list));
}

Json optional_json (const std::optional<double>& value)
{
    return value ? Json (*value) : Json();
}

Json optional_json (const std::optional<std::int64_t>& value)
{
    return value ? Json (*value) : Json();
}

Json optional_json (const std::optional<std::string>& value)
{
    return value ? Json (*value) : Json();
}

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
        default:
            return true;
    }
}

} // namespace velmora
