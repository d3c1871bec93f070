#include "core/structure/section_clusters.h"

#include <algorithm>

namespace velmora
{
namespace
{

// A pair must beat the best link so far by this much to replace it.
constexpr double link_margin = 1e-9;
// Below any cosine, so that the first pair is always taken.
constexpr double no_link = -2.0;

} // namespace

std::vector<std::int64_t> cluster_sections (const BarVectors& sections, double least_similarity)
{
    const std::size_t n = sections.count();
    std::vector<std::vector<std::size_t>> clusters (n);
    for (std::size_t v = 0; v < n; ++v)
        clusters[v] = { v };

    // link_sum[a][b]: the sum of the similarities between the sections of clusters a and b,
    // kept up to date as clusters join, so that each round only divides and compares.
    std::vector<std::vector<double>> link_sum (n, std::vector<double> (n, 0.0));
    for (std::size_t x = 0; x < n; ++x)
        for (std::size_t y = x + 1; y < n; ++y)
            link_sum[x][y] = link_sum[y][x] = cosine_similarity (sections.row (x), sections.row (y), sections.dims);

    // live holds the cluster slots still in play, in the current order.
    std::vector<std::size_t> live (n);
    for (std::size_t v = 0; v < n; ++v)
        live[v] = v;
    while (live.size() > 1)
    {
        double best = no_link;
        std::size_t best_a = 0, best_b = 0;
        for (std::size_t a = 0; a < live.size(); ++a)
            for (std::size_t b = a + 1; b < live.size(); ++b)
            {
                const std::size_t ca = live[a], cb = live[b];
                const double link = link_sum[ca][cb]
                                    / (static_cast<double> (clusters[ca].size()) * static_cast<double> (clusters[cb].size()));
                if (link > best + link_margin)
                {
                    best = link;
                    best_a = a;
                    best_b = b;
                }
            }
        if (best < least_similarity)
            break;

        const std::size_t ca = live[best_a], cb = live[best_b];
        clusters[ca].insert (clusters[ca].end(), clusters[cb].begin(), clusters[cb].end());
        std::sort (clusters[ca].begin(), clusters[ca].end());
        for (const std::size_t other : live)
        {
            link_sum[ca][other] += link_sum[cb][other];
            link_sum[other][ca] = link_sum[ca][other];
        }
        live.erase (live.begin() + static_cast<std::ptrdiff_t> (best_b));
    }

    // Each cluster's first section is its smallest; order the clusters by it.
    std::sort (live.begin(), live.end(), [&] (std::size_t a, std::size_t b) { return clusters[a].front() < clusters[b].front(); });
    std::vector<std::int64_t> of (n, 0);
    for (std::size_t place = 0; place < live.size(); ++place)
        for (const std::size_t v : clusters[live[place]])
            of[v] = static_cast<std::int64_t> (place);
    return of;
}

} // namespace velmora
