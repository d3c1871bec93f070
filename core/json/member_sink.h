#pragma once

// A taker of one large object's members as the text is read, for a reader whose record holds
// far less than the tree of its text would: each member's tree is built, handed over and dropped
// before the next is read, so reading holds one member's tree beside what the taker keeps.

#include "core/json/json.h"

#include <string>
#include <string_view>

namespace velmora
{

class JsonMemberSink
{
public:
    virtual ~JsonMemberSink() = default;

    /** Whether the object that is the value of the top-level member key hands its members here.
        Asked once for each such object the tree would keep (never for an empty one, nor for the
        later pair of a duplicated name). */
    virtual bool streams (std::string_view key) = 0;

    /** Whether the member of that name is wanted. One that is not is read and checked but never
        built, as the later pair of a duplicated name is in a tree: the taker keeps the names it
        took, so that the first pair of a name counts. */
    virtual bool wants (std::string_view name) = 0;

    /** A wanted member, built. The object itself reads as an empty object. */
    virtual void take (std::string name, Json value) = 0;
};

} // namespace velmora
