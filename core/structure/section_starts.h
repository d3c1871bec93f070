#pragma once

// Which bars start sections: candidate bars where the novelty peaks, then a dynamic programme
// over the candidates (spread by a few bars) and the grid segment starts that prefers the
// usual section lengths.

#include "core/grid/bar_spans.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct DecoderParams;

/** Bars from "sec_min_bars" to N - "sec_min_bars" (none when N < 2 x "sec_min_bars") whose
    normalised novelty and raw contrast reach "sec_peak" and "sec_contrast" and that no bar
    within "sec_peak_win" beats: higher novelty, then higher contrast, then the earlier bar. */
[[nodiscard]] std::vector<std::size_t> section_candidates (const std::vector<double>& novelty,
                                                           const std::vector<double>& contrast,
                                                           const DecoderParams& params);

/** N + 1 scores: each candidate's novelty at its bar, falling off linearly over shift bars to
    either side (1 - |o| / (shift + 1)), the highest where spreads meet; bars 0 and N keep 0. */
[[nodiscard]] std::vector<double> start_scores (std::size_t bar_count, const std::vector<std::size_t>& candidates,
                                                const std::vector<double>& novelty, std::int64_t shift);

/** The section starts, ascending from 0: the best-scoring path from bar 0 to the end through the
    scored bars and every grid segment start, never across a segment start, sections shorter
    than "sec_min_bars" only between fixed ends, "sec_len_bonus" for each length of
    "sec_lengths". Without an allowed path, 0 and the segment starts. */
[[nodiscard]] std::vector<std::size_t> choose_section_starts (const std::vector<BarSpan>& bars,
                                                              const std::vector<std::size_t>& candidates,
                                                              const std::vector<double>& novelty,
                                                              const DecoderParams& params);

} // namespace velmora
