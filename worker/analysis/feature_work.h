#pragma once

// The part of an analysis that runs beside the mel spectrogram and the model: the onset curves
// and, when asked for, the drum-hit lanes.

#include "core/lanes/lane_records.h"

#include <future>
#include <optional>
#include <span>
#include <vector>

namespace vm_worker
{

/** What the features task hands back. */
struct FeatureWork
{
    std::vector<float> onset;
    std::vector<float> onset_low;
    std::vector<double> lane_flux;            // empty unless the lanes were asked for
    std::optional<velmora::LaneSet> lanes;    // present when they were
    double features_seconds = 0.0;            // the onset curves' own time
    double lanes_seconds = 0.0;               // the lanes' own time
};

/** The onset curves of the 22050 Hz signal and, with `lanes`, the song's level gain and the
    five drum-hit lanes of the parameter set "lanes-3", each timed on its own. Each step runs on
    at most `threads` threads (0: one per physical core); the values do not depend on the count.
    The signal is only read.
    @throws velmora::TooShortError below 513 samples; std::bad_alloc when memory runs out. */
[[nodiscard]] FeatureWork compute_feature_work (std::span<const float> signal, bool lanes, unsigned threads);

/** What the features task gave. When it ran out of memory beside the spectrogram and the model,
    the same work again on this thread alone, once their memory is free: a song that fits when
    its steps take turns is not refused for the number of threads that ran at once.
    @throws as compute_feature_work; std::bad_alloc only when the work alone does not fit either. */
[[nodiscard]] FeatureWork feature_work_or_alone (std::future<FeatureWork>& task, std::span<const float> signal, bool lanes);

} // namespace vm_worker
