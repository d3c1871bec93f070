// Typed numbers: one plain decimal number is read whole; anything else is refused, whatever the
// locale.

#include "app/panels/TypedNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace
{

// One text and what reading it must give; an empty value means that the text is refused.
struct Case
{
    std::string text;
    bool signAllowed;
    std::optional<double> value;
};

TEST (TypedNumber, readsOneDecimalNumberAndRefusesTheRest)
{
    // Refusal covers the whole text, not just its tail: "1.2.3" does not give 1.2, nor "1e3" 1 or
    // 1000. "-5" appears twice because only the flag decides it. The 25 digits exceed any 64-bit
    // integer yet must still be read.
    const Case cases[] = {
        { "3", false, 3.0 },         { "2.9", false, 2.9 },        { "12.5", false, 12.5 },
        { ".5", false, 0.5 },        { "5.", false, 5.0 },         { "0", false, 0.0 },
        { "1.2.3", false, {} },      { ".", false, {} },           { "", false, {} },
        { "-5", false, {} },         { "-5", true, -5.0 },         { "+5", true, 5.0 },
        { "+-5", true, {} },         { "--5", true, {} },          { "-", true, {} },
        { "5-", true, {} },          { "1e3", true, {} },          { " 5", false, {} },
        { "2,5", true, {} },         { "abc", true, {} },
        { "1234567890123456789012345", false, 1234567890123456789012345.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::readTypedNumber (c.text, c.signAllowed), c.value) << '"' << c.text << '"';
}

TEST (TypedNumber, ignoresTheLocaleOfTheHost)
{
    // German writes a decimal comma, so a reader that followed the locale would stop at the point
    // and see 2.
    std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ (vm_app::readTypedNumber ("2.5", false), 2.5);
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale (LC_NUMERIC, "C");
}

} // namespace
