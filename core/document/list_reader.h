#pragma once

// Lists of records. A record type T takes part by declaring, beside its reader, the overload
//     T read_record (std::type_identity<T>, Json value, std::string_view path);
// in namespace velmora; top_level<T>() and reader<T>() find it by argument-dependent lookup.

#include "core/document/object_reader.h"
#include "core/json/json.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora
{

/** The path without a leading "file." (exactly those five characters at the start); any other
    path unchanged. Entries of the document's top-level lists are named from the list's key. */
[[nodiscard]] constexpr std::string_view without_file_prefix (std::string_view path) noexcept
{
    return path.starts_with ("file.") ? path.substr (5) : path;
}

/** The element reader of a top-level element type (Section, Cue, Bar, Beat, Constraint): calls
    the type's reader with the entry's path after without_file_prefix, so entry i of the
    document's "bars" is "bars[i]". */
template <typename T>
[[nodiscard]] auto top_level()
{
    return [] (Json value, std::string_view path) -> T
    { return read_record (std::type_identity<T> {}, std::move (value), without_file_prefix (path)); };
}

/** The element reader of a nested element type (AltBar, LockBar, TempoSegment ...): calls the
    type's reader with the entry's path unchanged. */
template <typename T>
[[nodiscard]] auto reader()
{
    return [] (Json value, std::string_view path) -> T
    { return read_record (std::type_identity<T> {}, std::move (value), path); };
}

/** Takes the list member key from reader and reads each entry, moved out of the list, with
    element (a callable (Json, std::string_view path) -> record), entry i's path being
    <K> + "[" + i + "]". Stops at the first refusal.
    @throws SchemaError "<path>: the field '<key>' is missing.", "<K>: expected a list, found
    <kind>." or the element reader's refusal. */
template <typename ElementReader>
[[nodiscard]] auto read_list (ObjectReader& reader, std::string_view key, ElementReader element)
{
    using Record = std::invoke_result_t<ElementReader&, Json, std::string_view>;
    Json value = reader.take (key);
    if (value.kind() != Json::Kind::list)
        throw type_error (reader, key, "a list", value);
    auto& entries = value.as_list();
    const std::string list_path = reader.key_path (key);
    std::vector<Record> records;
    records.reserve (entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        records.push_back (element (std::move (entries[i]), list_path + "[" + std::to_string (i) + "]"));
    return records;
}

} // namespace velmora
