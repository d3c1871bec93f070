#pragma once

#include <cstdint>

namespace velmora
{

/** An exact length in whole notes: a beat of a 6/8 bar with beat lengths [3, 3] is 3/8. */
struct NoteLength
{
    std::int64_t num = 0;
    std::int64_t den = 1;

    /** 4 x num / den, correctly rounded: the length in quarter notes. */
    [[nodiscard]] double quarters() const noexcept;
};

/** a / b as a double; each quotient of whole numbers is the correctly rounded one, and
    the cross products are used only while they fit 64 bits. */
[[nodiscard]] double note_length_ratio (const NoteLength& a, const NoteLength& b) noexcept;

} // namespace velmora
