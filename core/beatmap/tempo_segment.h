#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <string_view>
#include <type_traits>

namespace velmora
{

/** A stretch of the timeline with one tempo. */
struct TempoSegment
{
    double t0 = 0.0;     ///< seconds; where it starts (the start of a bar)
    double t1 = 0.0;     ///< seconds; where it ends, above t0
    double q = 0.0;      ///< seconds; the length of a quarter note, above 0
    double bpm = 0.0;    ///< quarter notes per minute
    bool steady = false; ///< a mark of the segment
    bool fixed = false;  ///< a mark of the segment
    KeptMembers extras;  ///< members the reader did not consume

    /** "t0", "t1", "q", "bpm" (numbers with a fraction), "steady", "fixed", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads one tempo segment ("tempo.segments[i]"); the form of each member only, never whether
    t1 is above t0 or q above 0. @throws SchemaError */
[[nodiscard]] TempoSegment tempo_segment_from_json (Json value, std::string_view path);

/** Refuses kept members that are not UTF-8. @throws SchemaError */
void check_writable (const TempoSegment& segment, std::string_view path);

/** The element reader hook for reader<TempoSegment>() (list_reader.h). */
[[nodiscard]] inline TempoSegment read_record (std::type_identity<TempoSegment>, Json value, std::string_view path)
{
    return tempo_segment_from_json (std::move (value), path);
}

} // namespace velmora
