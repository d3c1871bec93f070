#pragma once

// The result lines of the processor's marker and section operations: what was done and how
// to take it back. Counts take the singular word for exactly 1.

#include <cstdint>
#include <string>

namespace vm_app
{

/** "Deleted 2 markers. Ctrl+Z brings them back." */
[[nodiscard]] std::string deletedMarkersText (std::uint64_t deleted);

/** "Added 3 markers to 4 similar places. 1 place had a marker near it already. Ctrl+Z takes
    them all back.": added markers, matches, places with a marker near, markers outside. */
[[nodiscard]] std::string markedMatchesText (std::uint64_t added, std::uint64_t matches, std::uint64_t nearby,
                                             std::uint64_t outside);

/** Detect sections found nothing and the map keeps its before sections (at least 1). */
[[nodiscard]] std::string keptSectionsText (std::uint64_t before);

/** Detect sections ran: after sections now, before sections replaced. */
[[nodiscard]] std::string detectedSectionsText (std::uint64_t after, std::uint64_t before);

} // namespace vm_app
