#pragma once

// One finding of the beat map's rule checks, and how a list of them is ordered and shown.
// A map is valid when its problem list is empty.

#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** A broken rule: its code ("V3", "L2", "M1", "S4": one capital letter and a decimal
    number) and one or more sentences for the user, ending with a full stop. */
struct MapProblem
{
    std::string code;    ///< the rule broken, such as "V3"
    std::string message; ///< what broke it and what the rule demands

    /** Same code and same message. */
    [[nodiscard]] bool operator== (const MapProblem&) const = default;
};

/** Appends one problem to the end of the list; every check appends through it. */
void add_problem (std::vector<MapProblem>& problems, std::string_view code, std::string message);

/** True when a sorts before b: by the code's letter in the order V, L, M, S (any other
    letter after those), then by the number after the letter. Problems of equal code compare
    equal, so a stable sort keeps the order in which they were found. */
[[nodiscard]] bool problem_order (const MapProblem& a, const MapProblem& b) noexcept;

/** The problem as the user reads it: code, ": ", message. */
[[nodiscard]] std::string problem_text (const MapProblem& problem);

} // namespace velmora
