/*
 * Turns a text into one CSV field and adds quotes only where the given separator or the content
 * calls for them: say "hi" becomes "say ""hi""", while a comma stays bare in a semicolon file.
 */
#include "core/export/csv_field.h"

namespace velmora
{

std::string cue_csv_field (std::string_view text, char separator)
{
    const bool plain = text.find (separator) == std::string_view::npos && text.find_first_of ("\"\r\n") == std::string_view::npos;
    if (plain)
        return std::string (text);
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csv_quote (std::string_view text)
{
    return cue_csv_field (text, ',');
}

} // namespace velmora
