#pragma once

// Texts of a document must be well-formed UTF-8. The JSON reader stores a lone surrogate
// escape ("\ud83d") as bytes that are not UTF-8, and a value built in memory may hold any
// bytes; a document holding either would open but could never be saved again, so the readers
// refuse it, and the writers refuse a record holding one.

#include "core/json/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** Where the first text that is not valid UTF-8 stands inside a JSON value. */
struct InvalidText
{
    /** The place in document form: the given path, then ".key" per object member and "[i]"
        per list entry (i from 0). For a bad member name it is the path of the object. */
    std::string path;
    /** True when a member name is bad, false when a text value is. */
    bool in_name = false;
};

/** The first bad text of the value, in document order (a member's name before its value), or
    nothing when every text and member name at every depth is valid UTF-8 (is_valid_utf8). */
[[nodiscard]] std::optional<InvalidText> find_invalid_text (const Json& value, std::string_view path);

/** Refuses a value read from a document that holds a text which is not valid UTF-8.
    @throws SchemaError "<place>: the text is not valid UTF-8." or
    "<place>: a member name is not valid UTF-8.", place as in InvalidText. */
void check_document_texts (const Json& value, std::string_view path);

} // namespace velmora
