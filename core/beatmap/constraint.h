#pragma once

// One correction that the grid must respect, the user's or the engine's. Which of the optional
// members a constraint carries follows from its kind (constraint_keys); the reader and the
// writer both take the keys from that one table.

#include "core/beatmap/lock_bar.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora
{

/** One constraint of the map's "constraints" list. */
struct Constraint
{
    std::int64_t id = 0;  ///< unique among the map's constraints
    std::string kind;     ///< one of constraint_kind_names
    std::string origin;   ///< one of constraint_origin_names
    std::int64_t seq = 0; ///< sequence number, set by whoever makes the constraint
    std::string status;   ///< one of constraint_status_names
    std::optional<double> t;  ///< seconds; PinBeat, PinDownbeat, NotDownbeat
    std::optional<double> t0; ///< seconds; start of a range kind's range
    std::optional<double> t1; ///< seconds; its end (not included)
    std::optional<std::int64_t> num; ///< ForceMeter: numerator
    std::optional<std::int64_t> den; ///< ForceMeter: denominator
    std::optional<std::vector<std::int64_t>> beatLengths; ///< ForceMeter: in 1/den notes
    std::optional<std::vector<std::int64_t>> grouping;    ///< ForceMeter; may be absent there too
    std::optional<std::string> subdiv; ///< ForceMeter: one of subdivision_names
    std::optional<double> pMin; ///< seconds; TempoRange: least time between neighbouring beats
    std::optional<double> pMax; ///< seconds; TempoRange: greatest time between them
    std::optional<std::vector<std::int64_t>> meters; ///< TempoRange: allowed beat counts, 1 to 12; may be absent
    std::optional<std::string> step; ///< engine constraints only: one of engine_step_names
    std::optional<std::vector<double>> beats; ///< seconds; Lock: the beat times kept
    std::optional<std::vector<LockBar>> bars; ///< Lock: the bars kept, in time order
    std::optional<double> q; ///< seconds; TempoFix: the quarter-note length
    KeptMembers extras;      ///< members the reader did not consume, in document order

    /** "id", "kind", "origin", "seq", "status", then the kind's keys in table order (an absent
        member as null, "bars" as []; "grouping", "meters" and "step" only when present), then
        extras. Members the kind does not list are never written. */
    [[nodiscard]] Json to_json() const;

    /** origin "user", or origin "engine" with step "relevel": the constraints to honour. */
    [[nodiscard]] bool is_user_or_relevel() const noexcept;

    /** origin "engine" with step "relevel": those the relevel step wrote. */
    [[nodiscard]] bool is_relevel() const noexcept;

    /** Whether t0 and t1 are both present and the range a..b (a <= b) meets t0..t1, ends
        included: b >= t0 and a <= t1. */
    [[nodiscard]] bool overlaps (double a, double b) const noexcept;
};

/** The keys a kind carries, in reading and writing order; empty for a text that is not a kind
    (compared exactly). */
[[nodiscard]] std::span<const std::string_view> constraint_keys (std::string_view kind) noexcept;

/** Reads a constraint ("constraints[i]"). Members of other kinds are not read: they stay in
    extras.
    @throws SchemaError with the field readers' sentences, "<path>.meters: expected one or more
    beat counts from 1 to 12." or "<path>.step: only an engine constraint names the step that
    wrote it." */
[[nodiscard]] Constraint constraint_from_json (Json value, std::string_view path);

/** Refuses a constraint its reader would not take back: an enumerated text outside its list,
    a member its kind needs left absent, meters outside 1 to 12, a step on a constraint that is
    not the engine's, kept members that are not UTF-8 or that stand in for an absent
    conditional member, and the same inside its locked bars.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Constraint& constraint, std::string_view path);

/** The element reader hook for top_level<Constraint>() (list_reader.h). */
[[nodiscard]] inline Constraint read_record (std::type_identity<Constraint>, Json value, std::string_view path)
{
    return constraint_from_json (std::move (value), path);
}

} // namespace velmora
