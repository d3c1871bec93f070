/*
 * Holds members in a shared constant block, or a null pointer when constructed from none.
 */
#include "core/json/kept_members.h"

namespace velmora
{

namespace
{
    // Lets members() return a reference when held is null.
    const Json::Object none;
}

KeptMembers::KeptMembers (Json::Object members)
{
    if (! members.empty())
        held = std::make_shared<const Json::Object> (std::move (members));
}

KeptMembers::KeptMembers (std::initializer_list<value_type> members) : KeptMembers (Json::Object (members))
{
}

const Json::Object& KeptMembers::members() const noexcept
{
    return held ? *held : none;
}

} // namespace velmora
