#include "core/checks/map_problem.h"

#include <cstdint>
#include <limits>

namespace velmora
{

namespace
{
    constexpr std::string_view family_order = "VLMS";

    std::size_t family_rank (std::string_view code) noexcept
    {
        if (code.empty())
            return family_order.size();
        const auto rank = family_order.find (code.front());
        return rank == std::string_view::npos ? family_order.size() : rank;
    }

    // Codes are constants of ours; anything after the digits is ignored and a number too
    // large for 64 bits stays at the largest one, so the order is total whatever the text.
    std::uint64_t code_number (std::string_view code) noexcept
    {
        std::uint64_t n = 0;
        for (std::size_t i = 1; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i)
        {
            const auto digit = static_cast<std::uint64_t> (code[i] - '0');
            if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                return std::numeric_limits<std::uint64_t>::max();
            n = n * 10 + digit;
        }
        return n;
    }
} // namespace

void add_problem (std::vector<MapProblem>& problems, std::string_view code, std::string message)
{
    problems.push_back ({ std::string (code), std::move (message) });
}

bool problem_order (const MapProblem& a, const MapProblem& b) noexcept
{
    const auto rank_a = family_rank (a.code);
    const auto rank_b = family_rank (b.code);
    if (rank_a != rank_b)
        return rank_a < rank_b;
    return code_number (a.code) < code_number (b.code);
}

std::string problem_text (const MapProblem& problem)
{
    return problem.code + ": " + problem.message;
}

} // namespace velmora
