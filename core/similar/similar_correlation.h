#pragma once

// The arithmetic core of find similar: the selection's centred slice of every feature row,
// and its correlation with every window of the song together with the windows' energies.

#include "core/similar/similar_features.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora
{

/** The selection's slice of every row, centred: on each row's own mean with centre_rows, else
    on one mean of all its values. */
struct SimilarQuery
{
    std::uint64_t first = 0;     ///< q0, the slice's first frame
    std::uint64_t length = 0;    ///< m frames a row
    std::vector<double> values;  ///< R x m, row after row
    double energy = 0.0;         ///< the sum of the squares of values
};

/** The correlation of the query with the window of m frames at every lag 0..F - m. */
struct SimilarCorrelation
{
    std::vector<double> products;      ///< summed over rows and frames: query x window
    std::vector<double> window_energy; ///< each window's squared deviation, centred as the query is
};

/** The query of m frames from frame q0; q0 + m must not exceed the features' frames. */
[[nodiscard]] SimilarQuery centred_query (const SimilarFeatures& features, std::uint64_t q0, std::uint64_t m);

/** The correlations of all lags from real FFTs of size good_size_real (F), one row at a time,
    each transform on one thread. cancel (may be null) is read before each row and after the
    inverse transform; nothing comes back once it was found set. row_done is called with the
    number of rows finished after each row. */
[[nodiscard]] std::optional<SimilarCorrelation> correlate_rows (const SimilarFeatures& features, const SimilarQuery& query,
                                                                const std::atomic<bool>* cancel,
                                                                const std::function<void (std::uint64_t)>& row_done);

} // namespace velmora
