#pragma once

#include "worker/cache/result_sets.h"

#include <span>
#include <string_view>

namespace vm_worker
{

/** Whether every value stays finite when stored as float16 (a magnitude that rounds beyond
    65504 becomes infinite there). */
[[nodiscard]] bool finite_as_float16 (std::span<const float> values) noexcept;

/** Whether every value is finite. */
[[nodiscard]] bool finite_as_float32 (std::span<const float> values) noexcept;

/** Checks the arrays of a features set as they will be stored, in the order beat_logits.npy,
    downbeat_logits.npy (float16), onset.npy, onset_low.npy (float32), mel_bands.npy (float16).
    @throws AnalysisError "E_INFER" "The analysis of <name> gave values that are not numbers
            (in <file>). Nothing was saved to the cache." for the first that fails. */
void check_feature_arrays (const FeatureSet& features, std::string_view name);

} // namespace vm_worker
