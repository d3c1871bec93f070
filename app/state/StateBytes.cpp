/*
 * Turns a state held in shared pieces into one run of bytes; joined() sizes its buffer from size()
 * first, because copyTo() checks no bounds.
 */
#include "app/state/StateBytes.h"

#include <cstring>

namespace vm_app
{

StateBytes StateBytes::of (std::vector<std::uint8_t> bytes)
{
    return { { std::make_shared<const std::vector<std::uint8_t>> (std::move (bytes)) } };
}

std::size_t StateBytes::size() const noexcept
{
    std::size_t total = 0;
    for (const auto& piece : pieces)
        total += piece->size();
    return total;
}

void StateBytes::copyTo (std::uint8_t* destination) const noexcept
{
    for (const auto& piece : pieces)
    {
        // An empty vector may give a null data(), which memcpy must not receive even for zero
        // bytes.
        if (! piece->empty())
            std::memcpy (destination, piece->data(), piece->size());
        destination += piece->size();
    }
}

std::vector<std::uint8_t> StateBytes::joined() const
{
    std::vector<std::uint8_t> out (size());
    copyTo (out.data());
    return out;
}

} // namespace vm_app
