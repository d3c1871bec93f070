#pragma once

// One field of the exported CSV files, quoted only when it must be.

#include <string>
#include <string_view>

namespace velmora
{

/** The text as one field: between double quotes, inner ones doubled, when it holds the
    separator, a double quote, a CR or an LF; otherwise (the empty text too) unchanged. */
[[nodiscard]] std::string cue_csv_field (std::string_view text, char separator);

/** cue_csv_field with the comma: the Name field of a REAPER region/marker CSV. */
[[nodiscard]] std::string csv_quote (std::string_view text);

} // namespace velmora
