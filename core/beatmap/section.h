#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmora
{

/** The start of a named part of the song, taken over from the structure detection or made by
    the user. barId and onGrid are what the grid's nearest bar gives for t. */
struct Section
{
    std::int64_t id = 0;                 ///< unique among the map's sections, from 1
    double t = 0.0;                      ///< seconds; where it starts
    std::string name;
    std::optional<std::string> colour;   ///< "#RRGGBB"; absent for none
    std::string src;                     ///< one of section_source_names
    std::optional<std::int64_t> barId;   ///< the bar whose start lies nearest t; absent without bars
    bool onGrid = false;                 ///< whether t lies within delta_c of that bar's start
    KeptMembers extras;                  ///< members the reader did not consume

    /** "id", "t", "name", "colour", "src", "barId" (null when absent), "onGrid", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads a section ("sections[i]"); all seven members required. @throws SchemaError */
[[nodiscard]] Section section_from_json (Json value, std::string_view path);

/** Refuses src outside its list, texts or kept members that are not UTF-8.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Section& section, std::string_view path);

/** The element reader hook for top_level<Section>() (list_reader.h). */
[[nodiscard]] inline Section read_record (std::type_identity<Section>, Json value, std::string_view path)
{
    return section_from_json (std::move (value), path);
}

} // namespace velmora
