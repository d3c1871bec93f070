#pragma once

// Taking a re-analysis over an open map: the document keeps its identity, the user's markers
// and edited sections, and every id of the new analysis moves above those the old map gave;
// and whether both maps came from the same audio.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <optional>

namespace velmora
{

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

/** Whether two sources were made from the same audio: yes when both carry the same file
    SHA-256 or the same decoded-audio SHA-256; no when a hash present on both sides differs
    and none matches; nothing when neither hash is present on both sides. */
[[nodiscard]] std::optional<bool> same_audio (const Source& older, const Source& newer) noexcept;

} // namespace velmora
