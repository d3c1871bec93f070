#pragma once

#include "core/structure/section_novelty.h"

#include <cstdint>
#include <vector>

namespace velmora
{

/** Groups sections by average-linkage clustering on the cosine similarity of their mean bar
    vectors, joining while the best average similarity reaches least_similarity (the first of
    equal pairs joining first). Returns each section's cluster, numbered in the order of the
    clusters' first sections: the first section is always in cluster 0. */
[[nodiscard]] std::vector<std::int64_t> cluster_sections (const BarVectors& sections, double least_similarity);

} // namespace velmora
