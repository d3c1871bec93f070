#pragma once

// The song's detected form: an energy curve and the detected sections. Version 0 stands for
// "no structure"; such a record is not written to the document.

#include "core/beatmap/curve.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora
{

/** One section the structure detection found; the user's sections are Section records. */
struct DetectedSection
{
    double t = 0.0;                    ///< seconds; where it starts
    std::string name;                  ///< "Intro", "Verse", "Chorus" and the like
    std::optional<std::string> colour; ///< "#RRGGBB"; absent for none
    std::string cluster;               ///< its group: "A" ... "Z", "AA", "AB" ... (bijective base 26)
    double energy = 0.0;               ///< 0 to 1
    KeptMembers extras;                ///< members the reader did not consume

    /** "t", "name", "colour" (null when absent), "cluster", "energy", then extras. */
    [[nodiscard]] Json to_json() const;
};

struct Structure
{
    std::int64_t version = 0;              ///< 0: none; a detected structure has 1
    Curve energy;                          ///< one point a beat
    std::vector<DetectedSection> sections; ///< in time order
    KeptMembers extras;                    ///< members the reader did not consume

    /** "version", "energy", "sections", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads a detected section ("structure.sections[i]"). @throws SchemaError */
[[nodiscard]] DetectedSection detected_section_from_json (Json value, std::string_view path);

/** Reads a structure ("structure"); "version" must be a whole number from 1.
    @throws SchemaError, e.g. "structure.version: expected a whole number from 1, found 0." */
[[nodiscard]] Structure structure_from_json (Json value, std::string_view path);

/** Refuses texts or kept members that are not UTF-8 (also in the sections and the curve).
    @throws SchemaError */
void check_writable (const Structure& structure, std::string_view path);

/** The element reader hook for reader<DetectedSection>() (list_reader.h). */
[[nodiscard]] inline DetectedSection read_record (std::type_identity<DetectedSection>, Json value, std::string_view path)
{
    return detected_section_from_json (std::move (value), path);
}

} // namespace velmora
