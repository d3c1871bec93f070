#pragma once

// Where someone sings, from the singing model's curve: the passages, a level a beat for
// drawing and the sung share of each detected section. Pure functions of their inputs.

#include "core/beatmap/vocals.h"

#include <string_view>
#include <vector>

namespace velmora
{

struct Beat;
struct Structure;

/** The id of the rules below, written into every vocals block they make. */
inline constexpr std::string_view vocal_rules_id = "vocals-1";

/** The thresholds of the passage rules; the defaults are the rules "vocals-1". Levels are
    singing probabilities 0 to 1, the rest seconds. */
struct VocalRules
{
    double on = 0.5;                  ///< a frame at least this level counts as sung
    double bridge_gap = 0.5;          ///< sung runs less than this apart are joined
    double min_length = 0.5;          ///< joined runs shorter than this are dropped
    double strong = 0.8;              ///< a strong frame has at least this level
    double strong_seconds = 1.0;      ///< this much of strong frames confirms a run
    double very_strong_seconds = 0.5; ///< this much of very strong frames confirms a run
    double neighbour_gap = 4.0;       ///< a run at most this far from a confirmed one is confirmed too
    double very_strong = 0.9;         ///< a very strong frame has at least this level
};

/** The confirmed sung passages of a curve of fps frames a second, in time order, cut at the
    song's duration (a passage starting at or after it is dropped). Confirmation travels
    along chains of runs at most neighbour_gap apart, both ways. */
[[nodiscard]] std::vector<VocalPassage> find_vocal_passages (const std::vector<float>& values, double fps, double duration,
                                                             const VocalRules& rules);

/** One level 0 to 1 per beat: the mean of the frames from the beat to the next one (the last
    beat reaches as far past it as the beat before it is long, a lone beat 0.5 s); a beat
    narrower than a frame takes the frame it starts in; beats past the curve get 0. */
[[nodiscard]] std::vector<double> singing_per_beat (const std::vector<Beat>& beats, const std::vector<float>& values,
                                                    double fps);

/** The sung share (0 to 1, three decimals) of each detected section of the structure, a
    section running to the next one's start or to the duration. Sections starting before 0,
    after the duration or not after the last part made give no part. */
[[nodiscard]] std::vector<PartVocals> vocal_parts (const std::vector<VocalPassage>& passages, const Structure& structure,
                                                   double duration);

/** "sure": among the frames of the passages that are sung (at least on), the share that are
    very strong, rounded to three decimals; 0 when no frame is sung. */
[[nodiscard]] double vocals_sure (const std::vector<float>& values, double fps, const std::vector<VocalPassage>& passages,
                                  const VocalRules& rules);

} // namespace velmora
