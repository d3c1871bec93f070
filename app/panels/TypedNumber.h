#pragma once

// A number typed into a field of a panel: one plain decimal number, read whole and without the
// locale, so that a host's LC_NUMERIC cannot change what a field stores.

#include <optional>
#include <string_view>

namespace vm_app
{

/** The value of text when it is one decimal number: digits with at most one point and at least
    one digit, led by one '+' or '-' only when signAllowed; none for anything else (white space
    included) and for a value that is not finite. */
[[nodiscard]] std::optional<double> readTypedNumber (std::string_view text, bool signAllowed);

} // namespace vm_app
