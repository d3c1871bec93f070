#pragma once

// The measurements group_shape reads a group of bars by.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora
{

struct DecoderParams;
struct OnsetCodes;

/** A run of beats [begin, end) of a segment covered by consecutive bars of a group. */
struct BeatRange
{
    std::int64_t begin = 0;
    std::int64_t end = 0;

    bool operator== (const BeatRange&) const = default;
};

/** The beat ranges of bars of m beats starting at `starts` (in order): a bar starting where the
    previous range ends extends it, any other opens a new one. */
[[nodiscard]] std::vector<BeatRange> bar_ranges (const std::vector<std::int64_t>& starts, std::int64_t m);

/** Per range [a, b), the intervals times[j + 1] - times[j] for j from a to min(b, n - 1) - 1, so
    a bar's closing interval runs to the next bar's first beat when the segment has it. */
[[nodiscard]] std::vector<std::vector<double>> beat_intervals (const std::vector<BeatRange>& ranges,
                                                              const std::vector<double>& times);

/** Whether the median of |ln (I[j] / I[j - 1])| over neighbouring intervals within each range
    is at most theta_iso; steady when there is no such pair. */
[[nodiscard]] bool is_steady (const std::vector<std::vector<double>>& range_intervals, const DecoderParams& params);

/** The 24-bin onset profile of the ranges' beats: bin i holds the mean over the beats of the
    largest full-band code at position i/24 of the beat. 24 zeros when no beat has a length. */
[[nodiscard]] std::array<double, 24> subdivision_profile (const std::vector<BeatRange>& ranges, const std::vector<double>& times,
                                                          const OnsetCodes& full);

/** The groupings tried for a bar of m beats: 5 [3, 2] [2, 3]; 6 [3, 3] [2, 2, 2];
    7 [2, 2, 3] [3, 2, 2] [2, 3, 2]; none for any other m. */
[[nodiscard]] std::vector<std::vector<std::int64_t>> grouping_candidates (std::int64_t m);

/** The grouping whose group starts carry clearly stronger low-band accents than the other
    beats (by theta_acc over the runner-up), or none.
    @throws std::out_of_range when a bar runs past the times. */
[[nodiscard]] std::optional<std::vector<std::int64_t>> accent_grouping (const std::vector<double>& times,
                                                                        const std::vector<std::int64_t>& starts, std::int64_t m,
                                                                        const OnsetCodes& low, const DecoderParams& params);

/** Per beat position, the median share of the bar's duration that beat takes, over the bars
    whose closing beat lies in the segment; none when m is 0 or no bar qualifies. */
[[nodiscard]] std::optional<std::vector<double>> beat_proportions (const std::vector<double>& times,
                                                                   const std::vector<std::int64_t>& starts, std::int64_t m);

/** An additive pattern of twos and threes and its root-mean-square error against proportions. */
struct AdditivePattern
{
    std::vector<std::int64_t> lengths;
    double error = 0.0;
};

/** The mix of twos and threes (at least one of each) whose shares fit the proportions best,
    the first of equal fits winning; none when its error exceeds theta_grp or no pattern exists. */
[[nodiscard]] std::optional<AdditivePattern> additive_pattern (const std::vector<double>& proportions,
                                                               const DecoderParams& params);

} // namespace velmora
