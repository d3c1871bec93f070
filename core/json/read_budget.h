#pragma once

// One budget of memory for one document read from outside (a map file, a saved state's records,
// an analysis result). Every reader that builds from the document charges it as it goes: the
// JSON reader each value and member name at what it costs in the tree, the record readers the
// bytes each binary field unpacks. The first charge past the budget refuses the document, so a
// small crafted text can cost no more than the budget, whatever its shape.
//
// What is held for good and what is held only for a while are kept apart: the budget bounds
// what the reading keeps plus the most it ever held for a while at once (a list's old block
// while the larger one fills, a large object's index while it is read). Both only grow, so the
// refusal does not depend on the order in which the parts of a document come: the same members
// cost the same as a file and as a state, whichever comes last.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora
{

/** The refusal of a charge past the budget. A reader names the place it was building: the JSON
    reader the top-level member being read (empty at the top), a record reader the member's path.
    Callers that show it build their own sentence from its fields. */
class ReadBudgetError : public std::runtime_error
{
public:
    ReadBudgetError (std::string place, bool in_tree, std::uint64_t budget_bytes);

    std::string place;
    /** True when the JSON tree ran out of the budget, false for a record reader's charge. */
    bool in_tree = true;
    std::uint64_t budget_bytes = 0;
};

class ReadBudget
{
public:
    explicit ReadBudget (std::uint64_t bytes) noexcept : budget (bytes) {}

    /** Spends bytes on place, for what the reading keeps.
        @throws ReadBudgetError when less than bytes is left; what was left stays left. */
    void charge (std::uint64_t bytes, const std::string& place, bool in_tree = false);

    /** Holds bytes on place for a while, until release gives them back: the most held so at
        once is charged, once, on top of what is kept.
        @throws ReadBudgetError as charge; nothing is then held. */
    void hold (std::uint64_t bytes, const std::string& place, bool in_tree = false);

    /** Gives back bytes that hold took. */
    void release (std::uint64_t bytes) noexcept { held_now = bytes > held_now ? 0 : held_now - bytes; }

    /** What is left: the budget less what is kept and the most held for a while. */
    [[nodiscard]] std::uint64_t left() const noexcept { return budget - kept - most_held; }
    /** What the reading keeps. */
    [[nodiscard]] std::uint64_t spent() const noexcept { return kept; }
    /** What the budget bounds: what is kept and the most held for a while at once. */
    [[nodiscard]] std::uint64_t peak() const noexcept { return kept + most_held; }
    [[nodiscard]] std::uint64_t total() const noexcept { return budget; }

    /** The budget of the document this thread is reading, or nullptr outside such a reading. */
    [[nodiscard]] static ReadBudget* current() noexcept;

    /** Makes a budget the current one of this thread for as long as it lives. */
    class Use
    {
    public:
        explicit Use (ReadBudget& budget) noexcept;
        ~Use();
        Use (const Use&) = delete;
        Use& operator= (const Use&) = delete;

    private:
        ReadBudget* before;
    };

private:
    std::uint64_t budget;
    std::uint64_t kept = 0;
    std::uint64_t held_now = 0;
    std::uint64_t most_held = 0;
};

/** What an allocation of bytes really takes from the heap: glibc's malloc rounds a request plus
    its 8-byte header up to 16 bytes, at least 32. 0 for 0. */
[[nodiscard]] constexpr std::uint64_t heap_bytes (std::uint64_t bytes) noexcept
{
    if (bytes == 0)
        return 0;
    const std::uint64_t chunk = (bytes + 8 + 15) & ~std::uint64_t (15);
    return chunk < 32 ? 32 : chunk;
}

/** The heap a string holds beyond its own object: nothing while its text fits inside it. */
[[nodiscard]] std::uint64_t string_heap_bytes (const std::string& text) noexcept;

} // namespace velmora
