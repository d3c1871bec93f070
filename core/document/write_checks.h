#pragma once

// The writers must never emit what the readers refuse: a record holding an empty or unlisted
// enumerated text, a text that is not UTF-8, or a member its kind needs left absent would be
// written without complaint and then refuse the whole document when it is opened. Each record
// has a check_writable (record, path) built from these checks; the document writer runs them
// before it makes any text, so nothing is written. Paths are the ones the reader would use.
//
// Every refusal is a SchemaError "<place>: <what is wrong>, so the beat map cannot be written."

#include "core/document/schema_error.h"
#include "core/enums/name_lists.h"
#include "core/json/json.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** The writers' refusal "<place>: <what>, so the beat map cannot be written.", for checks of
    a record's own; throw it. what is a clause without a final full stop. */
[[nodiscard]] SchemaError unwritable (std::string_view place, std::string_view what);

/** @throws SchemaError "<path>: the text is not valid UTF-8, so the beat map cannot be written." */
void check_writable_text (std::string_view text, std::string_view path);

/** A text that must be one entry of names, compared exactly.
    @throws SchemaError "<path>: <text as dump_ascii> is not one of <names>, so the beat map
    cannot be written." */
void check_writable_name (NameList names, std::string_view text, std::string_view path);

/** Every entry must be one entry of names.
    @throws SchemaError "<path>: the entry <text as dump_ascii> is not one of <names>, so the
    beat map cannot be written." */
void check_writable_names (NameList names, const std::vector<std::string>& texts, std::string_view path);

/** Every text and member name inside value must be valid UTF-8.
    @throws SchemaError "<place>: the text is not valid UTF-8, so the beat map cannot be
    written." or "<place>: a member name is not valid UTF-8, so the beat map cannot be
    written." (place as in find_invalid_text). */
void check_writable_json (const Json& value, std::string_view path);

/** A record's kept members: names and texts valid UTF-8 (paths "<record_path>.<key>...").
    @throws SchemaError as check_writable_json. */
void check_writable_extras (const Json::Object& extras, std::string_view record_path);

/** For a conditional member that is absent: a kept member of the same name would be written in
    its place and read back as the record's own, so it is refused.
    @throws SchemaError "<record_path>.<key>: the member is absent but a kept member of that
    name would be read in its place, so the beat map cannot be written." */
void check_not_kept (const Json::Object& extras, std::string_view key, std::string_view record_path);

/** Runs check_writable (record, "<list_path>[i]") on every entry, found by argument-dependent
    lookup. For a top-level list pass the path the reader gives its entries ("beats"). */
template <typename List>
void check_writable_list (const List& records, std::string_view list_path)
{
    std::size_t i = 0;
    for (const auto& record : records)
        check_writable (record, std::string (list_path) + "[" + std::to_string (i++) + "]");
}

} // namespace velmora
