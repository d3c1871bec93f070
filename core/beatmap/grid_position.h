#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <string_view>

namespace velmora
{

/** A bar-and-beat position, as a cue keeps it under "pos". */
struct GridPosition
{
    std::int64_t barId = 0; ///< id of the bar
    std::int64_t beat = 0;  ///< beat within the bar, counted from 1
    double frac = 0.0;      ///< how far into that beat, as a fraction of its length
    KeptMembers extras;     ///< members the reader did not consume

    /** "barId", "beat", "frac" (always a number with a fraction), then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads a position; the cue reader passes "<cue path>.pos". @throws SchemaError */
[[nodiscard]] GridPosition grid_position_from_json (Json value, std::string_view path);

/** Refuses kept members that are not UTF-8. @throws SchemaError */
void check_writable (const GridPosition& position, std::string_view path);

} // namespace velmora
