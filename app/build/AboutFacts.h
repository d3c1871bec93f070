#pragma once

// The rows of the about box, built from the build facts.

#include <string>
#include <vector>

namespace vm_app
{

/** One row of the about facts. */
struct AboutFact
{
    std::string label;
    std::string text;
    std::string file; ///< a document to open when the row is clicked (found by findResource); empty for a plain row
};

/** The name of the notices of other makers' software that ship beside the program. */
inline constexpr const char* thirdPartyNoticesFile = "THIRD-PARTY-NOTICES.txt";

/** The twelve rows: version, commit, engine, decoder, hits, frontend, map format, model runtime,
    user interface, the rights notice, the third-party notices and the libsoxr note. */
[[nodiscard]] std::vector<AboutFact> aboutFacts();

} // namespace vm_app
