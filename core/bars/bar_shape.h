#pragma once

// How every decoded bar is written: its time signature, the length of each beat, an optional
// grouping, its subdivision feel and how sure the signature is.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BarSegment;
struct DecoderParams;
struct OnsetCodes;
struct StageBBar;

/** The written shape of one bar. */
struct BarShape
{
    std::int64_t num = 4;                               ///< time signature numerator
    std::int64_t den = 4;                               ///< time signature denominator
    std::vector<std::int64_t> beatLengths;              ///< per beat, in units of 1/den of a whole note
    std::optional<std::vector<std::int64_t>> grouping;  ///< lengths of the bar's groups, when it has some
    std::int32_t subdiv = 0;                            ///< 0 binary, 1 ternary, 2 swung
    bool sigConf = false;                               ///< the signature is sure ("high")
    std::vector<std::string> flags;                     ///< among them "free-time"

    bool operator== (const BarShape&) const = default;
};

/** m/4 with m beats of 1, no grouping, binary, low. A negative m counts as 0. */
[[nodiscard]] BarShape plain_shape (std::int64_t m);

/** The shape of a partial bar of v beats made from the full shape S: a pickup (partial 1) keeps
    the last v beat lengths, a final bar (any other kind) the first v; everything else is S's. */
[[nodiscard]] BarShape partial_shape (const BarShape& full, std::int64_t v, std::int32_t partial);

/** One shape per decoded bar, in the same order. Runs of whole bars of one meter in one segment
    form groups (with lone_bar_plain set, a single bar between runs is plain and the runs around
    it share a group); a group's shape comes from group_shape, and a pickup or final bar borrows
    its whole neighbour's shape cut to its beats. The groups are shaped on up to `threads`
    threads (0 or 1: the calling thread alone); the shapes are the same for every count.
    @throws std::out_of_range when a bar's segment is not an index into `segments`. */
[[nodiscard]] std::vector<BarShape> bar_shapes (const std::vector<StageBBar>& bars, const std::vector<BarSegment>& segments,
                                                const DecoderParams& params, const OnsetCodes& full, const OnsetCodes& low,
                                                unsigned threads = 1);

/** The shape of a group of bars of m beats in one segment. `starts` are the bars' first beats
    counted within the segment; either onset view may be absent (nullptr). Steady beats give a
    simple or compound signature from the onset profile (and, for 5, 6 or 7 beats, an accent
    grouping); uneven beats of up to 7 per bar are read as an additive pattern of twos and
    threes; anything else is free time. Never throws for bars inside the segment. */
[[nodiscard]] BarShape group_shape (const BarSegment& segment, const std::vector<std::int64_t>& starts, std::int64_t m,
                                    const DecoderParams& params, const OnsetCodes* full, const OnsetCodes* low);

} // namespace velmora
