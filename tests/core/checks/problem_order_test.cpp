#include "core/checks/map_checks.h"
#include "core/checks/map_problem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using velmora::MapProblem;

TEST (ProblemOrder, LetterThenNumberAndStableWithinACode)
{
    std::vector<MapProblem> problems = {
        { "S1", "s" }, { "M1", "second cue" }, { "L1", "l" }, { "V12", "v12" }, { "X1", "unknown letter" },
        { "V10", "v10" }, { "M1", "third cue" }, { "L5", "l5" }, { "V2", "v2" }, { "M1", "fourth cue" },
    };
    problems.insert (problems.begin(), MapProblem { "M1", "first cue" });
    std::stable_sort (problems.begin(), problems.end(), velmora::problem_order);

    std::vector<std::string> order;
    for (const auto& p : problems)
        order.push_back (p.code + " " + p.message);
    EXPECT_EQ (order, (std::vector<std::string> { "V2 v2", "V10 v10", "V12 v12", "L1 l", "L5 l5", "M1 first cue", "M1 second cue",
                                                  "M1 third cue", "M1 fourth cue", "S1 s", "X1 unknown letter" }));
}

TEST (ProblemOrder, EqualCodesAreNotOrdered)
{
    EXPECT_FALSE (velmora::problem_order ({ "V3", "a" }, { "V3", "b" }));
    EXPECT_FALSE (velmora::problem_order ({ "V3", "b" }, { "V3", "a" }));
}

TEST (ProblemText, CodeColonMessage)
{
    EXPECT_EQ (velmora::problem_text ({ "V3", "Bar 2 comes after the last beat: there is no beat left for it." }),
               "V3: Bar 2 comes after the last beat: there is no beat left for it.");
}

} // namespace
