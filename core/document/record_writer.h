#pragma once

// The small writers with which each record writes its own keys, in its fixed order, followed by
// the members it was read with but does not know (append_kept_keys).

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** Appends the member (key, value) to an object being written. Record writers build their
    pairs through it: one call out of line per member, which also keeps g++ 12 from a false
    "may be used uninitialized" on moving a freshly made scalar Json into a pair. */
void add_member (Json::Object& object, std::string_view key, Json value);

/** The record's object: the pairs it wrote (in its key order), then a copy of each kept pair of
    extras, in their order, whose key is not written yet. A kept pair whose key the record
    wrote itself is dropped (the record's value wins); of kept pairs sharing a key the first is
    written. Under a KeptMarkers (kept_texts.h) one marker stands for the kept pairs instead. */
[[nodiscard]] Json append_kept_keys (Json::Object written, const KeptMembers& extras);

/** A JSON list of each record's to_json(), in list order; an empty list gives []. */
template <typename List>
[[nodiscard]] Json write_list (const List& records)
{
    Json::List list;
    list.reserve (records.size());
    for (const auto& record : records)
        list.push_back (record.to_json());
    return Json (std::move (list));
}

/** Lists of plain values: doubles as numbers with a fraction, whole numbers as whole numbers,
    texts as texts, in order. */
[[nodiscard]] Json list_json (const std::vector<double>& values);
[[nodiscard]] Json list_json (const std::vector<std::int64_t>& values);
[[nodiscard]] Json list_json (const std::vector<std::string>& values);

/** An optional value as its JSON value, or null when absent. Optional members are written this
    way, never left out, unless the record names them as conditional. */
[[nodiscard]] Json optional_json (const std::optional<double>& value);
[[nodiscard]] Json optional_json (const std::optional<std::int64_t>& value);
[[nodiscard]] Json optional_json (const std::optional<std::string>& value);

/** Whether every number with a fraction, at any depth of lists and objects, is finite. Whole
    and large whole numbers always are. */
[[nodiscard]] bool all_numbers_finite (const Json& value) noexcept;

} // namespace velmora
