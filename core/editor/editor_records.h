#pragma once

// The records the editor model keeps besides the map: its own sorted copies of the markers and
// sections, and the state of the edits in progress on the timeline.

#include "core/editor/timeline_ticks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** One marker as the editor keeps it. */
struct EditorMarker
{
    std::int64_t id = 0;
    double t = 0.0;                     ///< seconds
    std::string name;
    std::string colour;                 ///< "#RRGGBB", or empty for none
    std::string note;                   ///< cue_note of the marker; empty for none
    std::optional<std::uint64_t> section; ///< index in the model's sections of the section it lies in
};

/** One section as the editor keeps it. */
struct EditorSection
{
    std::int64_t id = 0;
    double start = 0.0;   ///< seconds
    double end = 0.0;     ///< the next section's start; the last ends at the song's end
    std::string name;
    std::string colour;   ///< "#RRGGBB", or empty for none
    bool userMade = false; ///< the section's src is "user"
};

/** A move of the selected markers in progress. */
struct MarkerDrag
{
    bool active = false;
    std::vector<std::int64_t> ids; ///< the markers being moved
    std::int64_t pressedId = 0;
    double pressedTime = 0.0;      ///< seconds
    double shift = 0.0;            ///< seconds the markers are moved now
    double lowPointer = 0.0;       ///< the range the pointer time is held in
    double highPointer = 0.0;
    double earliest = 0.0;         ///< the earliest and latest t of the moved markers
    double latest = 0.0;
    SnapResult target;             ///< where the pointer snapped, with the shown time
    std::string text;              ///< the pointer text
};

/** A move of a section start in progress. */
struct SectionDrag
{
    bool active = false;
    std::int64_t sectionId = 0;
    double originalStart = 0.0;
    SnapResult target;
    std::string text;
};

/** One marker an automatic-marker command would make, or an earlier suggestion it would replace. */
struct PreviewMarker
{
    double t = 0.0;
    std::string name;
    std::string colour;    ///< empty for none
    bool replaced = false; ///< an earlier suggestion that the command would take away
};

/** One find-similar match the timeline shows. */
struct MatchSpan
{
    double start = 0.0;  ///< seconds
    double length = 0.0; ///< seconds
    double score = 0.0;
    bool ticked = false;
    bool current = false;
};

/** A span of the song the user marked: 0 <= start, end - start >= 0.02, end <= the song's length. */
struct TimeSelection
{
    double start = 0.0;
    double end = 0.0;
};

} // namespace velmora
