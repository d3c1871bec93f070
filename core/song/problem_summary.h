#pragma once

#include "core/checks/map_problem.h"

#include <string>
#include <vector>

namespace velmora
{

/** The problems of a map as one text: the first three as "code: message", joined by single
    spaces, then " (and N more)" when there are more. Empty for no problems. */
[[nodiscard]] std::string describe_problems (const std::vector<MapProblem>& problems);

} // namespace velmora
