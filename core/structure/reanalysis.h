#pragma once

// Taking a re-analysis over an open map: the document keeps its identity, the user's markers
// and edited sections, and every id of the new analysis moves above those the old map gave;
// then which markers changed bar or beat, and whether both maps came from the same audio.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** Where a marker sits in the bars as they are shown. */
struct BarBeat
{
    std::int64_t bar = 0;  ///< the bar number shown for the bar
    std::int64_t beat = 0; ///< the beat within the bar, from 1
    bool known = false;    ///< the marker has a bar position and its bar is in the map
};

/** A marker whose bar or beat differs between two maps. */
struct MovedMarker
{
    std::int64_t id = 0;
    std::string name; ///< as the newer map names it
    BarBeat before;
    BarBeat after;
};

/** The re-analysed map fresh taken over old: old's document id and kept keys, project offset
    and kept source keys; fresh's beat, bar and constraint ids shifted above old's next free
    ones; old's markers; fresh's detected sections with new ids when old's sections were not
    edited and fresh has a structure, else old's sections; every marker and section anchored
    to the new bars. When no_new_vocals is set and fresh has no vocals, old's vocals with
    their parts computed for the result's structure.
    @throws std::overflow_error "This beat map has no <kind> ids left, so the new analysis
    cannot be taken over." when an id would pass the largest 64-bit value, and
    std::invalid_argument from the Grid when the new bars do not fit the new beats. */
[[nodiscard]] BeatMap carry_sections_over (const BeatMap& old, const BeatMap& fresh, bool no_new_vocals);

/** The markers of newer, in its order, that older has too (by id) and that sit in another
    shown bar or beat there, or have a known place in one map only. The place within the
    beat is not compared. */
[[nodiscard]] std::vector<MovedMarker> moved_markers (const BeatMap& older, const BeatMap& newer);

/** Whether two sources were made from the same audio: yes when both carry the same file
    SHA-256 or the same decoded-audio SHA-256; no when a hash present on both sides differs
    and none matches; nothing when neither hash is present on both sides. */
[[nodiscard]] std::optional<bool> same_audio (const Source& older, const Source& newer) noexcept;

} // namespace velmora
