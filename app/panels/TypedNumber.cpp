/*
 * Turns typed text into a number by stripping an allowed sign, checking every remaining character,
 * and only then letting std::from_chars convert the digits.
 */
#include "app/panels/TypedNumber.h"

#include <charconv>
#include <cmath>

namespace vm_app
{

std::optional<double> readTypedNumber (std::string_view text, bool signAllowed)
{
    auto body = text;
    if (signAllowed && ! body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix (1);

    int points = 0;
    int digits = 0;
    // This check must come first: from_chars would itself accept "inf", "nan" and a '-' left
    // behind a stripped '+'.
    for (const char c : body)
    {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;

    // from_chars takes a leading '-' but never a '+', so the sign is applied here.
    double value = 0.0;
    const auto* first = body.data();
    const auto* last = body.data() + body.size();
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;
    // The sizes differ only when a sign was stripped.
    return text.size() > body.size() && text.front() == '-' ? -value : value;
}

} // namespace vm_app
