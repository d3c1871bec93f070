#pragma once

// A synthetic analysis of a click track, written by the tests into an analysis folder: beat
// logits that peak on every beat, downbeat logits on every bar's first beat, onset envelopes
// with a spike per click, drum-hit lanes and a complete features manifest.

#include "analysis_fixture.h"

#include "core/json/json.h"

#include <vector>

namespace decoder_test
{

/** The click track: beats every beat_seconds from first_beat to the end, bars of
    beats_per_bar, and weaker clicks halfway between the beats from offbeats_from to
    offbeats_to (none by default). */
struct ClickTrack
{
    double seconds = 32.0;
    double first_beat = 0.5;
    double beat_seconds = 0.5;
    int beats_per_bar = 4;
    double offbeats_from = 0.0;
    double offbeats_to = 0.0;
};

/** The beat times of the track, ascending. */
[[nodiscard]] std::vector<double> click_times (const ClickTrack& track);

/** The manifest members the helper writes for a features set of the track (three views),
    without "files" and "analysisKey". */
[[nodiscard]] velmora::Json click_manifest (const ClickTrack& track);

/** Writes the four arrays, lanes.json (when lanes is set) and a manifest of the given members
    that lists them. */
void put_click_analysis (const AnalysisFolder& folder, const ClickTrack& track, const velmora::Json& members, bool lanes);

} // namespace decoder_test
