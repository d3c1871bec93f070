/*
 * Searches a JSON value depth first for the first text or member name that is not valid UTF-8, and
 * reports where it stands. One vector of steps holds the route to the value being looked at:
 * find_in pushes a step before going down and pops it after a clean return. On a find it returns
 * without popping, so the steps left over are the route that path_of writes out.
 */
#include "core/document/document_texts.h"

#include "core/document/schema_error.h"
#include "core/text/utf8.h"

#include <cstddef>
#include <variant>
#include <vector>

namespace velmora
{
namespace
{

// One step down from the start: a member name or a list index. The full path text is built
// only once a bad text is found.
using Step = std::variant<const std::string*, std::size_t>;

// From the start "doc", the steps "tags" and 2 give "doc.tags[2]". Name steps are pointers to the
// keys inside the searched value, so the path must be built while that value is alive.
std::string path_of (std::string_view start, const std::vector<Step>& steps)
{
    std::string path (start);
    for (const auto& step : steps)
    {
        if (const auto* const* key = std::get_if<const std::string*> (&step))
            path += "." + **key;
        else
            path += "[" + std::to_string (std::get<std::size_t> (step)) + "]";
    }
    return path;
}

// Recursion depth follows the value's nesting, which the JSON reader bounds (2996 at most).
bool find_in (const Json& value, std::vector<Step>& steps, bool& in_name)
{
    switch (value.kind())
    {
        case Json::Kind::text:
            return ! is_valid_utf8 (value.as_text());
        case Json::Kind::list:
        {
            const auto& entries = value.as_list();
            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                steps.emplace_back (i);
                if (find_in (entries[i], steps, in_name))
                    return true;
                steps.pop_back();
            }
            return false;
        }
        case Json::Kind::object:
            for (const auto& [key, member] : value.as_object())
            {
                // Tested before the step is pushed, so the route ends at the object that holds the
                // bad name and the bad bytes stay out of the message.
                if (! is_valid_utf8 (key))
                {
                    in_name = true;
                    return true;
                }
                steps.emplace_back (&key);
                if (find_in (member, steps, in_name))
                    return true;
                steps.pop_back();
            }
            return false;
        default:
            return false;
    }
}

} // namespace

std::optional<InvalidText> find_invalid_text (const Json& value, std::string_view path)
{
    std::vector<Step> steps;
    bool in_name = false;
    if (! find_in (value, steps, in_name))
        return std::nullopt;
    return InvalidText { path_of (path, steps), in_name };
}

void check_document_texts (const Json& value, std::string_view path)
{
    if (const auto bad = find_invalid_text (value, path))
        throw SchemaError (bad->path + (bad->in_name ? ": a member name is not valid UTF-8." : ": the text is not valid UTF-8."));
}

} // namespace velmora
