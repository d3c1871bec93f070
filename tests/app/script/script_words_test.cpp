// Cutting a script line into words and reading its numbers.

#include "app/script/ScriptWords.h"

#include "app/processor/Processor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// At most two words are cut off the front, so a name at the end keeps its own blanks.
TEST (ScriptWords, ALineIsCutAtItsFirstTwoBlanksAndTrimmed)
{
    // Blanks and line ends go from both ends, but the tab inside rest1 stays. The run of blanks
    // after "12.5" separates, so it is in neither word2 nor rest2.
    const auto words = vm_app::splitScriptLine ("  marker 12.5 \t Chorus hit  \r\n");
    EXPECT_EQ (words.line, "marker 12.5 \t Chorus hit");
    EXPECT_EQ (words.word1, "marker");
    EXPECT_EQ (words.rest1, "12.5 \t Chorus hit");
    EXPECT_EQ (words.word2, "12.5");
    EXPECT_EQ (words.rest2, "Chorus hit");

    // Parts that the line does not have are empty strings.
    const auto alone = vm_app::splitScriptLine ("undo");
    EXPECT_EQ (alone.word1, "undo");
    EXPECT_EQ (alone.rest1, "");
    EXPECT_EQ (alone.word2, "");
    EXPECT_EQ (vm_app::scriptTokens ("  1 \t 2   3 "), (std::vector<std::string> { "1", "2", "3" }));
}

TEST (ScriptWords, ANumberReadsAsTheProcessorReadsANumberWord)
{
    // The processor's reading has its own table; the script only has to agree with it.
    for (const char* text : { "12.5", "1e-3", "+2", "-0.25", "3E2", "", "x", "1,5", "1.2.3", "e", "1e999", "+-1", "++1",
                              "12 ", "inf", "-", "1-2", "." })
    {
        // The expected value comes from the processor itself, so a change to its rules for number
        // words shows up here as a difference. A refusal must match too, as no value.
        std::string reply;
        double number = 0.0;
        const bool accepted = vm_app::Processor::readNumberWord (reply, text, number);
        EXPECT_EQ (vm_app::readScriptNumber (text), accepted ? std::optional<double> (number) : std::nullopt) << "'" << text << "'";
    }
}

// Leading digits count and the rest is ignored, so "12ab" is 12, and text without digits is 0. Out
// of range gives no value.
TEST (ScriptWords, AWholeNumberIsLenientButNeverWraps)
{
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    struct Case
    {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    // Both limits of 64 bits are read, and one step beyond either is refused.
    const Case cases[] {
        { "12", 12 },
        { "12ab", 12 },
        { "x", 0 },
        { "", 0 },
        { "-5", -5 },
        { "+7", 7 },
        { "9223372036854775807", most },
        { "-9223372036854775808", least },
        { "9223372036854775808", std::nullopt },
        { "-9223372036854775809", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::readScriptWhole (c.text), c.expected) << "'" << c.text << "'";
}

} // namespace
