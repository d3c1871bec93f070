#pragma once

// The whole beat-map document in memory: one snapshot of a song's map. Snapshots are shared as
// std::shared_ptr<const BeatMap> and never changed once published; an edit copies the map,
// changes the copy and publishes it. The parts an edit seldom touches are held through shared
// pointers to constant objects, so a copy shares them and costs little; to change one, point
// the copy at a new object. Whether a part changed between two snapshots is told by comparing
// the pointers. The small lists most edits change are held by value.

#include "core/beatmap/bar.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"
#include "core/beatmap/cue.h"
#include "core/beatmap/doc_identity.h"
#include "core/beatmap/engine.h"
#include "core/beatmap/evidence.h"
#include "core/beatmap/lanes.h"
#include "core/beatmap/section.h"
#include "core/beatmap/source.h"
#include "core/beatmap/structure.h"
#include "core/beatmap/tempo.h"
#include "core/beatmap/vocals.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora
{

/** The next free id of each kind of element: the id the next new element of the kind gets. */
struct NextIds
{
    std::int64_t beats = 1;
    std::int64_t bars = 1;
    std::int64_t sections = 1;
    std::int64_t cues = 1;
    std::int64_t constraints = 1;
    KeptMembers extras;  ///< members the reader did not consume

    /** "beats", "bars", "sections", "cues", "constraints" (whole numbers), then extras. */
    [[nodiscard]] Json to_json() const;
};

struct BeatMap
{
    // None of the eight shared pointers is ever null: a map lacking a part points to an
    // empty one.
    DocIdentity doc;
    Source source;
    std::shared_ptr<const Engine> engine = std::make_shared<const Engine>();
    std::shared_ptr<const Evidence> evidence = std::make_shared<const Evidence>();
    std::shared_ptr<const std::vector<Beat>> beats = std::make_shared<const std::vector<Beat>>();
    std::shared_ptr<const std::vector<Bar>> bars = std::make_shared<const std::vector<Bar>>();
    std::shared_ptr<const Tempo> tempo = std::make_shared<const Tempo>();
    std::vector<Section> sections;
    MapCues cues;
    std::shared_ptr<const Lanes> lanes = std::make_shared<const Lanes>();
    std::vector<Constraint> constraints;
    std::shared_ptr<const Structure> structure = std::make_shared<const Structure>(); ///< version 0: none
    std::shared_ptr<const Vocals> vocals = std::make_shared<const Vocals>();          ///< version 0: none
    std::int64_t schemaVersion = 3; ///< 3 in every map built or read; written as it stands
    NextIds nextIds;
    KeptMembers extras;  ///< top-level members the reader did not know, in document order

    /** Raises each counter of nextIds above every id in use, kind by kind (beats, bars,
        sections, cues, constraints): an id at least the counter and below INT64_MAX sets the
        counter to the id plus one. A counter is never lowered. */
    void raise_next_ids() noexcept;

    /** raise_next_ids for a map made from `before`, whose cue ids all lie below its cue
        counter: while this map's cue counter is at least that one, the cues in chunks both
        lists hold cannot raise it and are passed over. */
    void raise_next_ids (const BeatMap& before);

    /** The document as a JSON object: "schema", "schemaVersion", "doc", "nextIds", "source",
        "engine", "tempo", "sections", "cues", "bars", "beats", "constraints", "lanes",
        "evidence", "structure" and "vocals" only when their version is above 0, then
        extras. Numbers are not checked here. */
    [[nodiscard]] Json to_json() const;

    /** As to_json, with null in place of "lanes" and "evidence": for a writer that keeps them
        in records of their own, so that it spends nothing on writing them here. */
    [[nodiscard]] Json to_json_without_lanes_and_evidence() const;
};

/** Refuses a map whose document its reader would not give back: every record's own
    check_writable under the path its reader uses ("doc", "bars[3]", "lanes" ...), kept
    members of nextIds and of the map, and a kept "structure" or "vocals" standing in for one
    that is not written. Numbers are judged by the caller (all_numbers_finite).
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const BeatMap& map);

} // namespace velmora
