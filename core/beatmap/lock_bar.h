#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora
{

/** One bar that a "Lock" constraint keeps as it was. */
struct LockBar
{
    double t = 0.0;       ///< seconds; when the bar starts
    std::int64_t num = 0; ///< numerator of its time signature
    std::int64_t den = 0; ///< denominator
    std::vector<std::int64_t> beatLengths; ///< as in a Bar
    std::optional<std::vector<std::int64_t>> grouping; ///< when it has one
    std::string subdiv;   ///< one of subdivision_names
    std::string partial;  ///< one of partial_bar_names
    KeptMembers extras;   ///< members the reader did not consume

    /** "t", "num", "den", "beatLengths", "grouping" only when present, "subdiv", "partial",
        then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads a locked bar ("constraints[i].bars[j]"). @throws SchemaError */
[[nodiscard]] LockBar lock_bar_from_json (Json value, std::string_view path);

/** Refuses what the reader would not take back: subdiv or partial outside its list, kept
    members that are not UTF-8, a kept "grouping" while the member is absent.
    @throws SchemaError */
void check_writable (const LockBar& bar, std::string_view path);

/** The element reader hook for reader<LockBar>() (list_reader.h). */
[[nodiscard]] inline LockBar read_record (std::type_identity<LockBar>, Json value, std::string_view path)
{
    return lock_bar_from_json (std::move (value), path);
}

} // namespace velmora
