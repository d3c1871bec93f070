/*
 * Converts a Constraint to JSON and back, and checks one before it is written. The kind picks a
 * table of keys, and reading, writing and checking each loop over that table, so the three agree
 * on which members belong to a kind. Number and whole-number keys are resolved to a member pointer
 * by shared lookups, while the remaining keys have their own branches in each loop. Keys left over
 * after reading are held in extras and appended again on writing.
 */
#include "core/beatmap/constraint.h"

#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

#include <array>

namespace velmora
{
namespace
{

// The order within a table is the order in which to_json adds the keys. A new key also needs a
// branch in to_json and constraint_from_json, since both loops pass over a key they don't match.
// An array size larger than its list would add empty keys.
constexpr std::array<std::string_view, 2> pin_beat_keys { "t", "step" };
constexpr std::array<std::string_view, 2> forbid_beat_keys { "t0", "t1" };
constexpr std::array<std::string_view, 1> downbeat_keys { "t" };
constexpr std::array<std::string_view, 7> force_meter_keys { "t0", "t1", "num", "den", "beatLengths", "grouping", "subdiv" };
constexpr std::array<std::string_view, 6> tempo_range_keys { "t0", "t1", "pMin", "pMax", "meters", "step" };
constexpr std::array<std::string_view, 4> lock_keys { "t0", "t1", "beats", "bars" };
constexpr std::array<std::string_view, 3> tempo_fix_keys { "t0", "t1", "q" };

constexpr std::int64_t largest_meter = 12;

// The members read with number(); nullptr for any other key.
std::optional<double>* number_member (Constraint& c, std::string_view key) noexcept
{
    if (key == "t") return &c.t;
    if (key == "t0") return &c.t0;
    if (key == "t1") return &c.t1;
    if (key == "q") return &c.q;
    if (key == "pMin") return &c.pMin;
    if (key == "pMax") return &c.pMax;
    return nullptr;
}

// The const overloads share the mutable ones' key table; nothing is written through them.
const std::optional<double>* number_member (const Constraint& c, std::string_view key) noexcept
{
    // The cast selects the mutable overload; without it this function would call itself endlessly.
    return number_member (const_cast<Constraint&> (c), key);
}

// Counterpart of number_member for the members read with whole(). A null result sends the caller
// on to its key-specific branches.
std::optional<std::int64_t>* whole_member (Constraint& c, std::string_view key) noexcept
{
    if (key == "num") return &c.num;
    if (key == "den") return &c.den;
    return nullptr;
}

const std::optional<std::int64_t>* whole_member (const Constraint& c, std::string_view key) noexcept
{
    return whole_member (const_cast<Constraint&> (c), key);
}

// Shared by reading and checking so that both apply the same limits. Both ends are included: 1 and
// 12 pass, 0 and 13 fail, and so does an empty list.
bool meters_in_range (const std::vector<std::int64_t>& meters) noexcept
{
    if (meters.empty())
        return false;
    for (const auto m : meters)
        if (m < 1 || m > largest_meter)
            return false;
    return true;
}

bool is_engine (const Constraint& c) noexcept
{
    return c.origin == "engine";
}

// Whether the key's member is present; "grouping", "meters", "step" and "bars" are not needed.
bool has_needed_member (const Constraint& c, std::string_view key) noexcept
{
    if (const auto* n = number_member (c, key))
        return n->has_value();
    if (const auto* w = whole_member (c, key))
        return w->has_value();
    if (key == "beatLengths") return c.beatLengths.has_value();
    if (key == "subdiv") return c.subdiv.has_value();
    if (key == "beats") return c.beats.has_value();
    // An unmatched key counts as present. For "bars" this fits to_json, which writes an empty list
    // when the member is unset.
    return true;
}

} // namespace

// The returned span views a constant table with static lifetime, so callers may keep it. An
// unknown kind gives an empty span, which makes the loops over it do nothing.
std::span<const std::string_view> constraint_keys (std::string_view kind) noexcept
{
    if (kind == "PinBeat") return pin_beat_keys;
    if (kind == "ForbidBeat") return forbid_beat_keys;
    if (kind == "PinDownbeat" || kind == "NotDownbeat") return downbeat_keys;
    if (kind == "ForceMeter") return force_meter_keys;
    if (kind == "TempoRange") return tempo_range_keys;
    if (kind == "Lock") return lock_keys;
    if (kind == "TempoFix") return tempo_fix_keys;
    return {};
}

bool Constraint::is_user_or_relevel() const noexcept
{
    return origin == "user" || is_relevel();
}

// Both conditions are needed: an engine constraint with no step, or with another step, is not a
// relevel. Testing has_value() first keeps the dereference valid.
bool Constraint::is_relevel() const noexcept
{
    return origin == "engine" && step.has_value() && *step == "relevel";
}

// Does not validate; check_writable does that separately. The five common members come first, then
// the kind's own keys in table order, then the extras.
Json Constraint::to_json() const
{
    Json::Object o;
    add_member (o, "id", Json (id));
    add_member (o, "kind", Json (kind));
    add_member (o, "origin", Json (origin));
    add_member (o, "seq", Json (seq));
    add_member (o, "status", Json (status));
    for (const auto key : constraint_keys (kind))
    {
        const std::string k (key);
        if (const auto* n = number_member (*this, key))
            add_member (o, k, optional_json (*n));
        else if (const auto* w = whole_member (*this, key))
            add_member (o, k, optional_json (*w));
        else if (key == "beatLengths")
            add_member (o, k, beatLengths ? list_json (*beatLengths) : Json());
        else if (key == "grouping")
        {
            // An unset grouping leaves the key out altogether, as with meters and step below,
            // whereas an unset beatLengths or beats still gets its key with a default Json value.
            if (grouping)
                add_member (o, k, list_json (*grouping));
        }
        else if (key == "subdiv")
            add_member (o, k, optional_json (subdiv));
        else if (key == "meters")
        {
            if (meters)
                add_member (o, k, list_json (*meters));
        }
        else if (key == "step")
        {
            if (step)
                add_member (o, k, Json (*step));
        }
        else if (key == "beats")
            add_member (o, k, beats ? list_json (*beats) : Json());
        else if (key == "bars")
            add_member (o, k, bars ? write_list (*bars) : Json::list());
    }
    return append_kept_keys (std::move (o), extras);
}

// Kind has to be read before the loop because it selects the keys, and origin before it because
// the step check looks at it. The path is given to the reader and shows up in error messages
// through key_path.
Constraint constraint_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Constraint c;
    c.id = r.whole ("id");
    c.kind = r.one_of ("kind", constraint_kind_names);
    c.origin = r.one_of ("origin", constraint_origin_names);
    c.seq = r.whole ("seq");
    c.status = r.one_of ("status", constraint_status_names);
    for (const auto key : constraint_keys (c.kind))
    {
        if (auto* n = number_member (c, key))
            *n = r.number (key);
        else if (auto* w = whole_member (c, key))
            *w = r.whole (key);
        else if (key == "beatLengths")
            c.beatLengths = r.whole_list (key);
        else if (key == "grouping")
        {
            // Testing for the key first keeps an absent list distinct from an empty one: the
            // member stays unset when the key is missing.
            if (r.has (key))
                c.grouping = r.whole_list (key);
        }
        else if (key == "subdiv")
            c.subdiv = r.one_of (key, subdivision_names);
        else if (key == "meters")
        {
            if (r.has (key))
            {
                c.meters = r.whole_list (key);
                // For example, [3, 4] is accepted, while [] and [4, 13] both throw.
                if (! meters_in_range (*c.meters))
                    throw SchemaError (r.key_path (key) + ": expected one or more beat counts from 1 to "
                                       + std::to_string (largest_meter) + ".");
            }
        }
        else if (key == "step")
        {
            if (r.has (key))
            {
                c.step = r.one_of (key, engine_step_names);
                if (! is_engine (c))
                    throw SchemaError (r.key_path (key) + ": only an engine constraint names the step that wrote it.");
            }
        }
        else if (key == "beats")
            c.beats = r.number_list (key);
        else if (key == "bars")
            c.bars = read_list (r, key, reader<LockBar>());
    }
    // Must follow all the reads, because it collects what they left in the reader. Those keys go
    // back out through append_kept_keys.
    c.extras = r.take_rest();
    return c;
}

// Applies to a Constraint in memory the rules that reading enforces on JSON, such as the meter
// limits and the engine-only step. It builds paths like "p.kind" so that an error points to the
// member concerned.
void check_writable (const Constraint& c, std::string_view path)
{
    const std::string p (path);
    check_writable_name (constraint_kind_names, c.kind, p + ".kind");
    check_writable_name (constraint_origin_names, c.origin, p + ".origin");
    check_writable_name (constraint_status_names, c.status, p + ".status");
    for (const auto key : constraint_keys (c.kind))
    {
        const std::string k = p + "." + std::string (key);
        // This has to precede the branches below: the subdiv branch dereferences its optional
        // without testing it, relying on this throw when it is unset.
        if (! has_needed_member (c, key))
            throw unwritable (k, "a " + c.kind + " constraint needs this member");
        if (key == "subdiv")
            check_writable_name (subdivision_names, *c.subdiv, k);
        else if (key == "grouping" && ! c.grouping)
            check_not_kept (c.extras, key, p);
        else if (key == "meters")
        {
            // When the optional member is unset, the same key is looked for in the extras, since
            // append_kept_keys would otherwise bring it back into the output under a key this kind
            // owns.
            if (! c.meters)
                check_not_kept (c.extras, key, p);
            else if (! meters_in_range (*c.meters))
                throw unwritable (k, "the list holds no beat counts, or one outside 1 to " + std::to_string (largest_meter));
        }
        else if (key == "step")
        {
            if (! c.step)
                check_not_kept (c.extras, key, p);
            else
            {
                check_writable_name (engine_step_names, *c.step, k);
                if (! is_engine (c))
                    throw unwritable (k, "only an engine constraint names the step that wrote it");
            }
        }
        else if (key == "bars" && c.bars)
            check_writable_list (*c.bars, k);
    }
    check_writable_extras (c.extras, p);
}

} // namespace velmora
