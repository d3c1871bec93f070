#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

class BarLattice;

/** The probability of one bar (start beat, meter). */
struct BarPosterior
{
    std::int64_t start = 0;  ///< beat within the segment
    std::int32_t meter = 0;
    double p = 0.0;          ///< 0 to 1
};

/** Bar probabilities of one segment: every tiling of the lattice weighs exp(score / tau) (the
    score read as Q16), and a forward and a backward pass over the same states and transitions
    as search_bars add the weights up. */
struct Posteriors
{
    /** Computes every field; tau is the temperature tau_B (lower is sharper).
        Errors of the lattice's queries pass through. */
    Posteriors (const BarLattice& lattice, double tau);

    /** The probability of the bar with that start and meter, cut by the segment's end when
        `final` is set.
        @throws std::out_of_range "Posteriors: the lattice has no such bar." when there is none. */
    [[nodiscard]] double probability (std::int64_t start, std::int32_t meter, bool final) const;

    /** The probability that one bar covers exactly the beats start ... start + length - 1 of a
        segment of n beats: the whole bar of meter `length` there, plus every cut bar starting
        there when the span ends the segment. */
    [[nodiscard]] double span (std::int64_t start, std::int64_t length, std::int64_t n) const;

    double log_z = 0.0;               ///< log of the total weight; -infinity when nothing tiles
    std::vector<BarPosterior> bars;   ///< every (start, meter) that fits, in order of start then meter
    std::vector<BarPosterior> finals; ///< reachable cut bars, in the same order
    double p_none = 0.0;              ///< the probability of the tiling without bars
};

/** max + ln (sum of exp (v - max)) with the sum taken in list order; -infinity for an empty
    list or when the largest value is -infinity. */
[[nodiscard]] double log_sum_exp (std::span<const double> values) noexcept;

} // namespace velmora
