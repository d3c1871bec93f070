#pragma once

// Test support: the sentence of the SchemaError an action throws.

#include "core/document/schema_error.h"
#include "core/json/json.h"

#include <exception>
#include <string>
#include <string_view>

namespace document_test
{

/** The what() of the SchemaError that f throws, "(no refusal)" when it returns, or a note
    naming any other exception. */
template <typename F>
std::string refusal_of (F&& f)
{
    try
    {
        f();
    }
    catch (const velmora::SchemaError& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        return std::string ("(not a SchemaError: ") + e.what() + ")";
    }
    return "(no refusal)";
}

/** A JSON text parsed with the document's nesting limit. */
inline velmora::Json parse (std::string_view text)
{
    return velmora::Json::parse (text, 65);
}

} // namespace document_test
