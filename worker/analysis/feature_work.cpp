/*
 * Computes the onset curves and, on request, the drum-hit lanes from one signal. The curves come
 * first because the lanes reuse their flux and the same level gain. feature_work_or_alone collects
 * the result of a task running compute_feature_work and, if that ran out of memory, calls the
 * function again directly.
 */
#include "worker/analysis/feature_work.h"

#include "core/lanes/lane_params.h"
#include "worker/features/drum_lanes.h"
#include "worker/features/onset_features.h"
#include "worker/protocol/events.h"

#include <chrono>

namespace vm_worker
{

FeatureWork compute_feature_work (std::span<const float> signal, bool lanes, unsigned threads)
{
    FeatureWork work;
    const auto features_start = std::chrono::steady_clock::now();
    // Left as constructed without lanes; with them, finding the gain counts towards
    // features_seconds, since that clock is already running.
    velmora::LevelGain gain;
    if (lanes)
        gain = { velmora::song_level_gain (signal, threads), true };
    velmora::OnsetFeatures onsets = velmora::onset_features (signal, gain, threads);
    work.onset = std::move (onsets.onset);
    work.onset_low = std::move (onsets.onsetLow);
    work.lane_flux = std::move (onsets.laneFlux);
    work.features_seconds = seconds_since (features_start);

    if (lanes)
    {
        const auto lanes_start = std::chrono::steady_clock::now();
        // Taken from work, because the move above has emptied the copy in onsets.
        const velmora::LaneFlux flux { work.lane_flux, true };
        work.lanes = velmora::compute_lanes (signal, velmora::LaneParams {}, gain, flux, threads);
        work.lanes_seconds = seconds_since (lanes_start);
    }
    return work;
}

FeatureWork feature_work_or_alone (std::future<FeatureWork>& task, std::span<const float> signal, bool lanes)
{
    // get rethrows what the task threw. Only running out of memory is answered with a second
    // attempt; a TooShortError, for one, goes straight to the caller.
    try
    {
        return task.get();
    }
    catch (const std::bad_alloc&)
    {
        // Left here, so that the failed attempt's memory is given back before the next one.
    }
    return compute_feature_work (signal, lanes, 1);
}

} // namespace vm_worker
