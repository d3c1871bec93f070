#include "core/grid/note_length.h"

#include "core/numbers/reference_numbers.h"

namespace velmora
{

double NoteLength::quarters() const noexcept
{
    // 4 x num overflows only for lengths no bar can hold; fall back to the ratio then.
    std::int64_t four_num = 0;
    if (! __builtin_mul_overflow (num, std::int64_t { 4 }, &four_num))
        return py_true_divide (four_num, den);
    return 4.0 * py_true_divide (num, den);
}

double note_length_ratio (const NoteLength& a, const NoteLength& b) noexcept
{
    if (a.den == b.den)
        return py_true_divide (a.num, b.num);

    std::int64_t ad = 0;
    std::int64_t cb = 0;
    if (! __builtin_mul_overflow (a.num, b.den, &ad) && ! __builtin_mul_overflow (b.num, a.den, &cb))
        return py_true_divide (ad, cb);

    return py_true_divide (a.num, b.num) * py_true_divide (b.den, a.den);
}

} // namespace velmora
