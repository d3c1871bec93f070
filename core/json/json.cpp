/*
 * Holds the checked access, member lookup, editing and depth measurement of a JSON value, all
 * working on one variant. The typed accessors ask the variant for their alternative and end in
 * wrong_kind, which throws, when it holds a different one. Object members lie in a vector in
 * order, so find, set and erase walk it from the front and act on the first pair with the key.
 */
#include "core/json/json.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{

// Being noreturn, it lets the accessors end without a return statement.
void Json::wrong_kind (const char* phrase)
{
    throw std::logic_error (std::string ("Json: the value is not ") + phrase + ".");
}

bool Json::as_bool() const
{
    if (const auto* b = std::get_if<bool> (&value))
        return *b;
    wrong_kind ("true or false");
}

std::int64_t Json::as_int() const
{
    if (const auto* i = std::get_if<std::int64_t> (&value))
        return *i;
    wrong_kind ("a whole number of 64 bits");
}

double Json::as_double() const
{
    if (const auto* d = std::get_if<double> (&value))
        return *d;
    wrong_kind ("a number with a fraction");
}

const std::string& Json::as_text() const
{
    if (const auto* s = std::get_if<std::string> (&value))
        return *s;
    wrong_kind ("text");
}

std::string& Json::as_text()
{
    if (auto* s = std::get_if<std::string> (&value))
        return *s;
    wrong_kind ("text");
}

const std::string& Json::as_big_integer() const
{
    if (const auto* b = std::get_if<BigWhole> (&value))
        return b->digits;
    wrong_kind ("a large whole number");
}

const Json::List& Json::as_list() const
{
    if (const auto* l = std::get_if<List> (&value))
        return *l;
    wrong_kind ("a list");
}

Json::List& Json::as_list()
{
    if (auto* l = std::get_if<List> (&value))
        return *l;
    wrong_kind ("a list");
}

const Json::Object& Json::as_object() const
{
    if (const auto* o = std::get_if<Object> (&value))
        return *o;
    wrong_kind ("an object");
}

Json::Object& Json::as_object()
{
    if (auto* o = std::get_if<Object> (&value))
        return *o;
    wrong_kind ("an object");
}

double Json::as_number (bool& lost) const
{
    lost = false;
    // Beyond 2^53 this may round, 9007199254740993 becoming 9007199254740992, and lost still stays
    // false.
    if (const auto* i = std::get_if<std::int64_t> (&value))
        return static_cast<double> (*i);
    if (const auto* d = std::get_if<double> (&value))
        return *d;
    if (const auto* b = std::get_if<BigWhole> (&value))
    {
        const double v = parse_double (b->digits).value;
        lost = std::isinf (v);
        return v;
    }
    wrong_kind ("a number");
}

const Json* Json::find (std::string_view key) const noexcept
{
    const auto* o = std::get_if<Object> (&value);
    if (o == nullptr)
        return nullptr;
    for (const auto& [k, v] : *o)
        if (k == key)
            return &v;
    return nullptr;
}

Json* Json::find (std::string_view key) noexcept
{
    // Dropping const is allowed because the object is not const here; one search so serves both
    // forms.
    return const_cast<Json*> (std::as_const (*this).find (key));
}

void Json::set (std::string key, Json member)
{
    auto& o = as_object();
    for (auto& [k, v] : o)
    {
        if (k == key)
        {
            v = std::move (member);
            return;
        }
    }
    o.emplace_back (std::move (key), std::move (member));
}

bool Json::erase (std::string_view key)
{
    auto& o = as_object();
    const auto it = std::find_if (o.begin(), o.end(), [key] (const auto& pair) { return pair.first == key; });
    if (it == o.end())
        return false;
    // Only the first match goes; if the object was built with the key twice, find then returns the
    // later pair.
    o.erase (it);
    return true;
}

// Recurses into each member, so the call stack grows with the nesting: 5 gives 0, [5] gives 1 and
// [[5], []] gives 2.
std::uint64_t Json::depth() const noexcept
{
    std::uint64_t deepest = 0;
    if (const auto* l = std::get_if<List> (&value))
    {
        for (const auto& m : *l)
            deepest = std::max (deepest, m.depth());
        return deepest + 1;
    }
    if (const auto* o = std::get_if<Object> (&value))
    {
        for (const auto& [k, m] : *o)
            deepest = std::max (deepest, m.depth());
        return deepest + 1;
    }
    return 0;
}

} // namespace velmora
