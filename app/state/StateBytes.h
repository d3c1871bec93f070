#pragma once

// Bytes of the saved state in pieces, each shared with whatever made it and never changed: the
// long parts of a state (the packed kept texts, the evidence and lanes records) stay where
// their writer keeps them, and are copied once, into the host's block, at each fetch.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vm_app
{

struct StateBytes
{
    using Piece = std::shared_ptr<const std::vector<std::uint8_t>>;

    std::vector<Piece> pieces; ///< in order, none null

    /** A state of one piece holding bytes. */
    [[nodiscard]] static StateBytes of (std::vector<std::uint8_t> bytes);

    /** The pieces' sizes added up. */
    [[nodiscard]] std::size_t size() const noexcept;

    /** Copies the pieces, joined, to destination, which has room for size() bytes. */
    void copyTo (std::uint8_t* destination) const noexcept;

    /** The pieces joined. */
    [[nodiscard]] std::vector<std::uint8_t> joined() const;
};

} // namespace vm_app
