#pragma once

// What applying one command gives. While the command runs, the same record is its working
// state: map starts as a copy of the snapshot and the appliers append to the id lists.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora
{

class CueIndex;

struct CommandOutcome
{
    bool applied = false;                     ///< applied and checked
    std::string refusal;                      ///< the sentence for the user when not applied
    BeatMap map;                              ///< the new map; an empty map when refused
    std::vector<std::int64_t> changedMarkers; ///< added or changed, in the order touched
    std::vector<std::int64_t> changedSections;
    std::vector<std::int64_t> removedMarkers;
    std::vector<std::int64_t> removedSections;
    /** The id and time of each changed marker, as the new map holds it; filled when applied. */
    std::vector<std::pair<std::int64_t, double>> changedMarkerTimes;
    std::int64_t skippedNear = 0;             ///< proposed automatic markers left out as near
    std::vector<std::string> notes;           ///< a tempo command's texts
    /** While the command runs: the map's markers are a snapshot's that passed the marker
        rules, their ids unique and below nextIds.cues. */
    bool markersChecked = false;
    /** While the command runs, with markersChecked: finds the snapshot's markers by id; may be
        null. */
    const CueIndex* cueIndex = nullptr;
};

} // namespace velmora
