#pragma once

// Every change a user makes to the markers, sections or tempo of a beat map is one Command. A
// command never changes a map itself: it is applied to a copy of the current snapshot. The
// position of an alternative in the variant is the command's kind; the label, the JSON reader
// and the applier dispatch on it, so the order must never change.

#include "core/beatmap/structure.h"
#include "core/editing/command_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora
{

// An absent optional id is 0, which takes the next free id; an absent optional colour is none.

/** Kind 0. */
struct AddMarker
{
    double t = 0.0; ///< seconds
    std::string name;
    std::optional<std::string> colour;
    std::string note;
    std::int64_t id = 0;

    friend bool operator== (const AddMarker&, const AddMarker&) = default;
};

/** Kind 1. */
struct MoveMarker
{
    std::int64_t id = 0;
    double t = 0.0; ///< seconds; the new time

    friend bool operator== (const MoveMarker&, const MoveMarker&) = default;
};

/** Kind 2. */
struct MoveMarkers
{
    std::vector<std::int64_t> ids;
    double dt = 0.0; ///< seconds to move by; negative moves earlier

    friend bool operator== (const MoveMarkers&, const MoveMarkers&) = default;
};

/** Kind 3. */
struct RenameMarker
{
    std::int64_t id = 0;
    std::string name; ///< may be empty

    friend bool operator== (const RenameMarker&, const RenameMarker&) = default;
};

/** Kind 4. */
struct RecolourMarkers
{
    std::vector<std::int64_t> ids;
    std::optional<std::string> colour; ///< none takes the colour away

    friend bool operator== (const RecolourMarkers&, const RecolourMarkers&) = default;
};

/** Kind 5. */
struct SetMarkerNote
{
    std::int64_t id = 0;
    std::string note; ///< empty takes the note away

    friend bool operator== (const SetMarkerNote&, const SetMarkerNote&) = default;
};

/** Kind 6. */
struct DeleteMarkers
{
    std::vector<std::int64_t> ids;

    friend bool operator== (const DeleteMarkers&, const DeleteMarkers&) = default;
};

/** Kind 7. */
struct AddSection
{
    double t = 0.0; ///< seconds; the section's start
    std::string name;
    std::optional<std::string> colour;
    std::int64_t id = 0;

    friend bool operator== (const AddSection&, const AddSection&) = default;
};

/** Kind 8. */
struct MoveSection
{
    std::int64_t id = 0;
    double t = 0.0; ///< seconds; the new start

    friend bool operator== (const MoveSection&, const MoveSection&) = default;
};

/** Kind 9. */
struct RenameSection
{
    std::int64_t id = 0;
    std::string name; ///< may be empty

    friend bool operator== (const RenameSection&, const RenameSection&) = default;
};

/** Kind 10. */
struct RecolourSection
{
    std::int64_t id = 0;
    std::optional<std::string> colour; ///< none takes the colour away

    friend bool operator== (const RecolourSection&, const RecolourSection&) = default;
};

/** Kind 11. */
struct DeleteSection
{
    std::int64_t id = 0;

    friend bool operator== (const DeleteSection&, const DeleteSection&) = default;
};

/** Kind 12. */
struct RenameMarkers
{
    std::vector<std::int64_t> ids;
    std::string pattern;
    std::int64_t first = 1; ///< the value of the first {n}

    friend bool operator== (const RenameMarkers&, const RenameMarkers&) = default;
};

/** Kind 13. */
struct AddMarkersFromHits
{
    double level = 0.5;              ///< the hit level, 0 to 1, at which hits stand out
    std::vector<std::string> lanes;  ///< lane names; empty: every lane
    HitRuns runs = HitRuns::start;
    MarkerForm form;

    friend bool operator== (const AddMarkersFromHits&, const AddMarkersFromHits&) = default;
};

/** Kind 14. */
struct AddMarkersFromBars
{
    std::int64_t every = 1; ///< a marker every so many bars
    bool signatureChangesOnly = false;
    MarkerForm form;

    friend bool operator== (const AddMarkersFromBars&, const AddMarkersFromBars&) = default;
};

/** Kind 15. */
struct AddMarkersFromSections
{
    MarkerForm form;

    friend bool operator== (const AddMarkersFromSections&, const AddMarkersFromSections&) = default;
};

/** Kind 16. */
struct AddMarkersFromMatches
{
    double queryT0 = 0.0; ///< seconds; the searched time selection
    double queryT1 = 0.0;
    std::vector<MatchPoint> matches;
    bool copyQueryMarkers = true;
    MarkerForm form;

    friend bool operator== (const AddMarkersFromMatches&, const AddMarkersFromMatches&) = default;
};

/** Kind 17. */
struct DetectSections
{
    Structure structure;
    std::int64_t firstId = 0; ///< id of the first new section

    /** The structures compare by their document form (the record itself has no equality). */
    friend bool operator== (const DetectSections& a, const DetectSections& b);
};

/** Kind 18. */
struct SuggestCues
{
    bool sections = true;
    bool fills = true;
    bool hits = true;
    bool vocals = true;
    CueDensity density = CueDensity::normal;
    MarkerForm form;

    friend bool operator== (const SuggestCues&, const SuggestCues&) = default;
};

/** Kind 19. */
struct DoubleTempo
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0;

    friend bool operator== (const DoubleTempo&, const DoubleTempo&) = default;
};

/** Kind 20. */
struct HalveTempo
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0;
    double keep = 0.0; ///< seconds; the time of the beat that stays

    friend bool operator== (const HalveTempo&, const HalveTempo&) = default;
};

using Command = std::variant<AddMarker, MoveMarker, MoveMarkers, RenameMarker, RecolourMarkers, SetMarkerNote,
                             DeleteMarkers, AddSection, MoveSection, RenameSection, RecolourSection, DeleteSection,
                             RenameMarkers, AddMarkersFromHits, AddMarkersFromBars, AddMarkersFromSections,
                             AddMarkersFromMatches, DetectSections, SuggestCues, DoubleTempo, HalveTempo>;

/** The undo label of a command: "Add marker", "Delete 3 markers", "Halve the tempo" ...; a
    count of ids is the length of the command's list, before any check. */
[[nodiscard]] std::string command_label (const Command& command);

} // namespace velmora
