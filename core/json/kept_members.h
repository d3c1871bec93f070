#pragma once

// The members of a record that this version of Velmora does not know, kept only to be written
// back as they came. They are shared and never changed in place, so copying a record (every
// edit copies the map) does not copy them, however large a document made them.

#include "core/json/json.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

namespace velmora
{

class KeptMembers
{
public:
    using value_type = Json::Object::value_type;
    using const_iterator = Json::Object::const_iterator;
    using iterator = const_iterator;

    KeptMembers() noexcept = default;
    KeptMembers (Json::Object members);
    KeptMembers (std::initializer_list<value_type> members);

    /** The members in document order; an empty object when there are none. */
    [[nodiscard]] const Json::Object& members() const noexcept;
    operator const Json::Object&() const noexcept { return members(); }

    [[nodiscard]] bool empty() const noexcept { return ! held || held->empty(); }
    [[nodiscard]] std::size_t size() const noexcept { return held ? held->size() : 0; }
    [[nodiscard]] const_iterator begin() const noexcept { return members().begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return members().end(); }
    [[nodiscard]] const value_type& operator[] (std::size_t i) const { return members()[i]; }

    /** Appends a member to a copy of the members, leaving every record that shares them as it
        was: for a record being built, not for a long list. */
    template <typename... Args>
    void emplace_back (Args&&... args)
    {
        auto next = std::make_shared<Json::Object> (members());
        next->emplace_back (std::forward<Args> (args)...);
        held = std::move (next);
    }

    /** Whether both share the same members (not merely equal ones): a writer that keeps what it
        made of some members knows by it that they did not change. */
    [[nodiscard]] bool shares (const KeptMembers& other) const noexcept { return held == other.held; }

    /** Equal members in the same order, whether or not they are shared. */
    friend bool operator== (const KeptMembers& a, const KeptMembers& b) noexcept
    {
        return a.held == b.held || a.members() == b.members();
    }

private:
    std::shared_ptr<const Json::Object> held;
};

} // namespace velmora
