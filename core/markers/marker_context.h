#pragma once

// The lookups that name automatic markers, built once per run of a generator: the sections in
// time order, the bar grid, the shown bar numbers and the bars by id.

#include "core/grid/grid.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora
{

struct BeatMap;
struct Section;

/** The map's sections by start time; equal starts keep the map's order. Valid while the map lives. */
[[nodiscard]] std::vector<const Section*> sections_by_time (const BeatMap& map);

struct MarkerContext
{
    /** Sections always; the grid, bar numbers and bars by id only when the map has bars.
        Keeps a pointer to the map, which must outlive it.
        @throws std::invalid_argument as Grid does. */
    explicit MarkerContext (const BeatMap& map);

    const BeatMap* map;
    std::vector<const Section*> sections;
    /** (time, name) pairs in ascending time order that stand in for the sections in
        section_name_at; empty unless the caller sets them. */
    std::vector<std::pair<double, std::string>> section_names;
    std::optional<Grid> grid;
    std::vector<std::int64_t> bar_numbers;               ///< shown number of every bar, in bar order
    std::map<std::int64_t, std::uint64_t> bar_index_by_id;

    /** The index of the bar whose beats hold t; none without a grid or outside the beats. */
    [[nodiscard]] std::optional<std::uint64_t> bar_at (double t) const;
    /** The name of the last section (or section_names entry) starting at or before t, with no
        tolerance; empty before the first. */
    [[nodiscard]] std::string section_name_at (double t) const;
    /** "num/den" of the bar; empty without an index. */
    [[nodiscard]] std::string signature_of (std::optional<std::uint64_t> bar) const;
};

} // namespace velmora
