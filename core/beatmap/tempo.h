#pragma once

#include "core/beatmap/tempo_segment.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** The map's tempo: its mode, who chose it, and the tempo segments. In the default state both
    texts are empty, which no document may hold: whoever fills a map sets them before it is
    written (check_writable refuses them otherwise). */
struct Tempo
{
    std::string mode;                   ///< one of tempo_mode_names
    std::string modeSrc;                ///< one of tempo_mode_source_names
    std::vector<TempoSegment> segments; ///< in list order
    KeptMembers extras;                 ///< members the reader did not consume

    /** "mode", "modeSrc", "segments", then extras; writes the texts as they stand, also empty. */
    [[nodiscard]] Json to_json() const;
};

/** Reads the document's "tempo" member; the document reader passes the path "tempo".
    @throws SchemaError */
[[nodiscard]] Tempo tempo_from_json (Json value, std::string_view path);

/** Refuses a tempo its reader would not take back: a mode or mode source that is empty or
    outside its list, kept members that are not UTF-8 (also in the segments).
    @throws SchemaError "tempo.mode: \"\" is not one of fixed, sections, follow, so the beat map
    cannot be written." and the like. */
void check_writable (const Tempo& tempo, std::string_view path);

} // namespace velmora
