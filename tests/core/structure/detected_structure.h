#pragma once

// Test support: a detected structure written as its sections' starts and names.

#include "core/beatmap/structure.h"

#include <optional>
#include <string>
#include <vector>

namespace structure_test
{

struct Detected
{
    double t = 0.0;
    std::string name = "Verse";
    std::optional<std::string> colour = std::nullopt;
};

/** A version-1 structure of these sections, all of cluster "A" and energy 0.5, no energy curve. */
inline velmora::Structure structure_of (const std::vector<Detected>& detected)
{
    velmora::Structure structure;
    structure.version = 1;
    for (const Detected& d : detected)
        structure.sections.push_back ({ d.t, d.name, d.colour, "A", 0.5, {} });
    return structure;
}

} // namespace structure_test
