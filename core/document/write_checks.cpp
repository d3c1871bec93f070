/*
 * Tests values before they are written and throws a SchemaError at the first one that a reader
 * would refuse. The checks return nothing and change nothing, so coming back normally is the sign
 * that the value passed. Their refusals go through refuse, which throws what unwritable builds, so
 * the sentences share one form. The JSON checks delegate the walk through nested values to
 * find_invalid_text and take the place to report from its result.
 */
#include "core/document/write_checks.h"

#include "core/document/document_texts.h"
#include "core/json/json_writer.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora
{
namespace
{

[[noreturn]] void refuse (std::string_view place, std::string_view what)
{
    throw unwritable (place, what);
}

// A name built in memory may hold bytes the writer cannot quote.
std::string quoted_name (std::string_view text)
{
    try
    {
        // Without the catch below, a name that is not UTF-8 would leave its check as a
        // std::domain_error instead of a SchemaError.
        return JsonWriter::write_text (text, true);
    }
    catch (const std::domain_error&)
    {
        return "a text that is not UTF-8";
    }
}

} // namespace

SchemaError unwritable (std::string_view place, std::string_view what)
{
    return SchemaError (std::string (place) + ": " + std::string (what) + ", so the beat map cannot be written.");
}

void check_writable_text (std::string_view text, std::string_view path)
{
    if (! is_valid_utf8 (text))
        refuse (path, "the text is not valid UTF-8");
}

void check_writable_name (NameList names, std::string_view text, std::string_view path)
{
    // No separate UTF-8 check is needed here: the match is against the listed names, and
    // quoted_name copes with bad bytes in the refusal.
    if (! is_one_of (names, text))
        refuse (path, quoted_name (text) + " is not one of " + join_names (names));
}

void check_writable_names (NameList names, const std::vector<std::string>& texts, std::string_view path)
{
    for (const auto& text : texts)
        if (! is_one_of (names, text))
            refuse (path, "the entry " + quoted_name (text) + " is not one of " + join_names (names));
}

void check_writable_json (const Json& value, std::string_view path)
{
    if (const auto bad = find_invalid_text (value, path))
        refuse (bad->path, bad->in_name ? "a member name is not valid UTF-8" : "the text is not valid UTF-8");
}

void check_writable_extras (const Json::Object& extras, std::string_view record_path)
{
    for (const auto& [key, value] : extras)
    {
        // The key is tested before it becomes part of the path below; a bad one is reported under
        // the record's own path, which keeps its bytes out of the sentence.
        if (! is_valid_utf8 (key))
            refuse (record_path, "a member name is not valid UTF-8");
        check_writable_json (value, std::string (record_path) + "." + key);
    }
}

void check_not_kept (const Json::Object& extras, std::string_view key, std::string_view record_path)
{
    // Meant for when the record's own member is absent; a present one would win over the kept pair
    // anyway.
    if (std::any_of (extras.begin(), extras.end(), [key] (const auto& pair) { return pair.first == key; }))
        refuse (std::string (record_path) + "." + std::string (key),
                "the member is absent but a kept member of that name would be read in its place");
}

} // namespace velmora
