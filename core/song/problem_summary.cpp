/*
 * Joins map problems into one text, quoting the first few and counting the rest.
 */
#include "core/song/problem_summary.h"

#include <algorithm>

namespace velmora
{

std::string describe_problems (const std::vector<MapProblem>& problems)
{
    constexpr std::size_t shown = 3;
    std::string text;
    for (std::size_t i = 0; i < std::min (shown, problems.size()); ++i)
    {
        if (i > 0)
            text += ' ';
        text += problem_text (problems[i]);
    }
    // Five problems end in "(and 2 more)"; the test also keeps the unsigned subtraction from
    // wrapping.
    if (problems.size() > shown)
        text += " (and " + std::to_string (problems.size() - shown) + " more)";
    return text;
}

} // namespace velmora
