#include "core/beatmap/lane_stream.h"

#include "core/json/read_budget.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace velmora
{

namespace
{
    std::uint32_t name_hash (std::string_view name) noexcept
    {
        return static_cast<std::uint32_t> (std::hash<std::string_view>() (name));
    }

    constexpr std::string_view streamed_key = "hits";
} // namespace

LaneStream::LaneStream (std::string path)
    : hits_path (std::move (path) + "." + std::string (streamed_key)), place (streamed_key)
{
}

bool LaneStream::streams (std::string_view key)
{
    if (streaming || key != streamed_key)
        return false;
    streaming = true;
    budget = ReadBudget::current();
    return true;
}

LaneStream::Slot& LaneStream::slot_of (std::string_view name, std::uint32_t hash) noexcept
{
    const std::size_t mask = names.slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask)
    {
        auto& slot = names.slots[at];
        if (slot.position == 0 || (slot.hash == hash && lanes[slot.position - 1].name == name))
            return slot;
    }
}

bool LaneStream::wants (std::string_view name)
{
    // A later lane of a name taken is dropped unbuilt, as the tree drops it. After a refusal the
    // rest are still built and charged, and dropped, so that a record past the budget is refused
    // for that first, as when the whole tree was read before its lanes. The slot found is kept
    // for take, which would otherwise look again in a table of megabytes.
    wanted_hash = name_hash (name);
    wanted_slot = no_slot;
    if (names.slots.empty())
        return true;
    const auto& slot = slot_of (name, wanted_hash);
    if (slot.position != 0)
        return false;
    wanted_slot = static_cast<std::size_t> (&slot - names.slots.data());
    return true;
}

void LaneStream::charge (std::uint64_t bytes)
{
    if (budget != nullptr && bytes != 0)
        budget->charge (bytes, place, true);
}

void LaneStream::hold (std::uint64_t bytes)
{
    if (budget != nullptr && bytes != 0)
        budget->hold (bytes, place, true);
}

void LaneStream::release (std::uint64_t bytes) noexcept
{
    if (budget != nullptr)
        budget->release (bytes);
}

void LaneStream::make_room()
{
    // The lanes grow by doubling, the old block held while the larger one fills, as a list of
    // the tree does; the table of names is kept at most half full.
    if (lanes.size() == lanes.capacity())
    {
        const std::size_t grown = std::max<std::size_t> (16, 2 * lanes.capacity());
        const auto old_block = heap_bytes (lanes.capacity() * sizeof (LaneHits));
        charge (heap_bytes (grown * sizeof (LaneHits)) - old_block);
        hold (old_block);
        lanes.reserve (grown);
        release (old_block);
    }
    if (2 * (lanes.size() + 1) > names.slots.size())
    {
        wanted_slot = no_slot;
        const std::size_t size = std::max<std::size_t> (32, 2 * names.slots.size());
        const auto old_table = heap_bytes (names.slots.size() * sizeof (Slot));
        hold (heap_bytes (size * sizeof (Slot)));
        names.grow();
        release (old_table);
    }
}

void LaneStream::take (std::string name, Json value)
{
    if (refusal)
        return;
    try
    {
        if (! is_valid_utf8 (name))
            throw SchemaError (hits_path + ": a member name is not valid UTF-8.");
        make_room();
        // The tree charged the lane's own members as it built them; the name it did not.
        charge (string_heap_bytes (name));
        LaneHits lane = lane_hits_from_member (std::move (value), hits_path, name);
        lane.name = std::move (name);
        auto& slot = wanted_slot != no_slot ? names.slots[wanted_slot] : slot_of (lane.name, wanted_hash);
        slot = { wanted_hash, static_cast<std::uint32_t> (lanes.size() + 1) };
        lanes.push_back (std::move (lane));
    }
    catch (const SchemaError& error)
    {
        refusal = error;
    }
}

void LaneStream::drop_names() noexcept
{
    release (heap_bytes (names.slots.size() * sizeof (Slot)));
    std::vector<Slot>().swap (names.slots);
}

std::vector<LaneHits> LaneStream::take_lanes()
{
    drop_names();
    if (refusal)
        throw *refusal;
    return std::move (lanes);
}

} // namespace velmora
