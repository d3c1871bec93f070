/*
 * Enforces one memory limit by checking each charge or hold before any total changes, and keeps a
 * per-thread pointer to the budget in use.
 */
#include "core/json/read_budget.h"

#include <algorithm>

namespace velmora
{

namespace
{
    thread_local ReadBudget* current_budget = nullptr;
}

ReadBudgetError::ReadBudgetError (std::string p, bool tree, std::uint64_t bytes)
    : std::runtime_error ("The document would take more memory than its reader allows."),
      place (std::move (p)), in_tree (tree), budget_bytes (bytes)
{
}

void ReadBudget::charge (std::uint64_t bytes, const std::string& place, bool in_tree)
{
    if (bytes > left())
        throw ReadBudgetError (place, in_tree, budget);
    kept += bytes;
}

void ReadBudget::hold (std::uint64_t bytes, const std::string& place, bool in_tree)
{
    // The sum may wrap for a huge request, but the first test below then refuses it. With a budget
    // of 100, 60 kept and 30 held, 20 more makes most 50, over the 40 beside what is kept, and
    // throws.
    const std::uint64_t most = std::max (most_held, held_now + bytes);
    if (bytes > budget - held_now || most > budget - kept)
        throw ReadBudgetError (place, in_tree, budget);
    held_now += bytes;
    most_held = most;
}

ReadBudget* ReadBudget::current() noexcept
{
    return current_budget;
}

ReadBudget::Use::Use (ReadBudget& budget) noexcept : before (current_budget)
{
    current_budget = &budget;
}

// Puts back the budget that was current before, so nested uses must end in reverse order.
ReadBudget::Use::~Use()
{
    current_budget = before;
}

std::uint64_t string_heap_bytes (const std::string& text) noexcept
{
    // A string's own buffer holds what fits in a default-made one; beyond that it allocates
    // capacity + 1 bytes.
    static const std::size_t inside = std::string().capacity();
    return text.capacity() > inside ? heap_bytes (text.capacity() + 1) : 0;
}

} // namespace velmora
