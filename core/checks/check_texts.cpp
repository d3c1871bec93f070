/*
 * Turns numbers, grid positions and lists into the text that problem messages carry. Both list
 * functions go through one template and differ only in how they write an entry, so brackets and
 * separators stay alike.
 */
#include "core/checks/check_texts.h"

#include "core/numbers/reference_numbers.h"

namespace velmora
{

namespace
{
    template <typename Value, typename Write>
    std::string list_text (std::span<const Value> values, Write write)
    {
        std::string text = "[";
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // The separator goes before each entry but the first, so none trails the last one and
            // an empty list needs no case of its own.
            if (i > 0)
                text += ", ";
            text += write (values[i]);
        }
        return text + "]";
    }
} // namespace

std::string six_decimals (double value)
{
    return py_fixed (value, 6);
}

std::string position_text (const std::optional<GridPosition>& position)
{
    if (! position)
        return "none (on no beat)";
    return "bar " + std::to_string (position->barId) + ", beat " + std::to_string (position->beat)
           + ", fraction " + six_decimals (position->frac);
}

std::string number_list_text (std::span<const double> values)
{
    return list_text (values, [] (double v) { return py_repr (v); });
}

std::string whole_list_text (std::span<const std::int64_t> values)
{
    return list_text (values, [] (std::int64_t v) { return std::to_string (v); });
}

} // namespace velmora
