// The fuzz targets' check of a reply's words, run as a target runs it: one input after another
// in one process, a finding ending the process.

#include "tests/fuzz/fuzz_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace
{

using velmora_fuzz::requireOwnWords;

TEST (RequireOwnWords, JudgesEachReplyAgainstTheWordsOfItsOwnInput)
{
    struct Case
    {
        const char* name;
        const char* earlierInput; ///< checked first, with a reply in our words
        const char* input;
        const char* reply;
        bool finding;
    };
    const Case cases[] {
        { "a library's words that no input typed", "marker 1", "playhead x", "stod: no conversion", true },
        { "a library's words that an earlier input typed", "marker 1 stod", "playhead x", "stod: no conversion", true },
        { "a library's qualified name that an earlier input typed", "rename std::x", "list filter y", "std::string too long", true },
        { "the reply's own input typed them", "marker 1", "rename stod", "there is no marker named stod", false },
        { "a plain name inside a longer word", "marker 1", "marker 2", "tstodimecd is not a number", false },
        { "a sentence of ours", "marker 1", "speed fast", "'fast' is not a number", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // In a child process, as one run of a target: the earlier input, then this one.
        const auto run = [&c] {
            requireOwnWords ("(done)", c.earlierInput);
            requireOwnWords (c.reply, c.input);
            std::exit (0);
        };
        if (c.finding)
            EXPECT_EXIT (run(), ::testing::KilledBySignal (SIGABRT), "velmora fuzz finding: a reply in a library's words");
        else
            EXPECT_EXIT (run(), ::testing::ExitedWithCode (0), "");
    }
}

} // namespace
