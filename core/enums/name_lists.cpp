/*
 * Looks texts up in fixed lists by exact comparison and joins a list for messages; an empty list
 * matches nothing and joins to an empty text.
 */
#include "core/enums/name_lists.h"

#include <algorithm>

namespace velmora
{

bool is_one_of (NameList names, std::string_view text) noexcept
{
    return std::find (names.begin(), names.end(), text) != names.end();
}

std::string join_names (NameList names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            text += ", ";
        text += names[i];
    }
    return text;
}

} // namespace velmora
