/*
 * Stops an analysis whose numbers would not be finite once stored. check_feature_arrays pairs each
 * array with the width it is stored in, picks the matching test of the two above it and throws at
 * the first array that fails. run_full_analysis calls it when all five arrays are filled and
 * before anything is written.
 */
#include "worker/analysis/array_checks.h"

#include "worker/output/npy_writer.h"
#include "worker/protocol/protocol_errors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vm_worker
{

// Tests the converted half and not the float: 70000 is a finite float but becomes infinite as a
// half, so it fails here and would pass finite_as_float32. An empty span passes.
bool finite_as_float16 (std::span<const float> values) noexcept
{
    // A half whose exponent bits are all set is an infinity or a NaN.
    return std::all_of (values.begin(), values.end(), [] (float x) { return (float_to_half (x) & 0x7c00u) != 0x7c00u; });
}

bool finite_as_float32 (std::span<const float> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (float x) { return std::isfinite (x); });
}

void check_feature_arrays (const FeatureSet& features, std::string_view name)
{
    struct Stored { const char* file; std::span<const float> values; bool half; };
    // The order decides which file the message names when several arrays are bad. The flag has to
    // follow the stored width: with false for a float16 array, a value such as 70000 would slip
    // through.
    const Stored arrays[] = {
        { "beat_logits.npy", features.beat_logits, true },
        { "downbeat_logits.npy", features.downbeat_logits, true },
        { "onset.npy", features.onset, false },
        { "onset_low.npy", features.onset_low, false },
        { "mel_bands.npy", features.mel_bands, true },
    };
    for (const auto& array : arrays)
    {
        const bool finite = array.half ? finite_as_float16 (array.values) : finite_as_float32 (array.values);
        if (! finite)
            throw AnalysisError ("E_INFER", "The analysis of " + std::string (name) + " gave values that are not numbers (in "
                                                + array.file + "). Nothing was saved to the cache.");
    }
}

} // namespace vm_worker
