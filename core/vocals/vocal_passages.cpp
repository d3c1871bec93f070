/*
 * Turns a curve of singing levels, one a frame, into passages in seconds and into figures for
 * drawing and rating them. The passages come out of a chain of steps on frame ranges: find the
 * runs over the threshold, join near ones, drop short ones, confirm by strength and then by
 * neighbour, and convert to seconds last. The section shares and the sureness figure take those
 * passages as input, while the beat levels are read straight from the curve.
 */
#include "core/vocals/vocal_passages.h"

#include "core/beatmap/beat.h"
#include "core/beatmap/structure.h"
#include "core/numbers/clamped_index.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velmora
{

namespace
{
    struct Run
    {
        std::size_t start = 0; // first frame
        std::size_t end = 0;   // one past the last frame
        bool confirmed = false;
    };

    std::size_t count_at_least (const std::vector<float>& values, const Run& run, double level)
    {
        // The model's values are single precision; so are the comparisons.
        const float threshold = static_cast<float> (level);
        return static_cast<std::size_t> (std::count_if (values.begin() + static_cast<std::ptrdiff_t> (run.start),
                                                        values.begin() + static_cast<std::ptrdiff_t> (run.end),
                                                        [threshold] (float v) { return v >= threshold; }));
    }

    std::vector<Run> sung_runs (const std::vector<float>& values, double on)
    {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // Written as a negated test so that a NaN level counts as not sung.
            if (! (static_cast<double> (values[i]) >= on))
                continue;
            if (! runs.empty() && runs.back().end == i)
                runs.back().end = i + 1;
            else
                runs.push_back ({ i, i + 1 });
        }
        return runs;
    }

    double unit_limited (double level) noexcept
    {
        return level > 0.0 ? std::min (level, 1.0) : 0.0;
    }

    double three_decimals (double x) noexcept
    {
        return std::round (x * 1000.0) / 1000.0;
    }
} // namespace

std::vector<VocalPassage> find_vocal_passages (const std::vector<float>& values, double fps, double duration,
                                               const VocalRules& rules)
{
    const auto seconds = [fps] (std::size_t frames) { return static_cast<double> (frames) / fps; };

    std::vector<Run> joined;
    for (const Run& run : sung_runs (values, rules.on))
    {
        // The frames of a bridged gap become part of the run. At 10 fps, runs 0 to 3 and 7 to 10
        // are 0.4 s apart and become 0 to 10 under the default 0.5 s.
        if (! joined.empty() && seconds (run.start - joined.back().end) < rules.bridge_gap)
            joined.back().end = run.end;
        else
            joined.push_back (run);
    }

    std::vector<Run> kept;
    for (Run run : joined)
    {
        // Tested after the joining, so that fragments too short alone can pass together.
        if (! (seconds (run.end - run.start) >= rules.min_length))
            continue;
        // The strong frames need not be adjacent. At 100 fps the defaults ask for 100 frames of at
        // least 0.8 or 50 of at least 0.9.
        run.confirmed = seconds (count_at_least (values, run, rules.strong)) >= rules.strong_seconds
                        || seconds (count_at_least (values, run, rules.very_strong)) >= rules.very_strong_seconds;
        kept.push_back (run);
    }

    // Each run is settled before the next one looks back at it, so a single pass carries
    // confirmation along a whole chain. The second pass does the same towards the start; its j
    // stops at 1, and with fewer than two runs its body is skipped.
    for (std::size_t j = 1; j < kept.size(); ++j)
        if (! kept[j].confirmed && kept[j - 1].confirmed && seconds (kept[j].start - kept[j - 1].end) <= rules.neighbour_gap)
            kept[j].confirmed = true;
    for (std::size_t j = kept.size(); j-- > 1;)
        if (! kept[j - 1].confirmed && kept[j].confirmed && seconds (kept[j].start - kept[j - 1].end) <= rules.neighbour_gap)
            kept[j - 1].confirmed = true;

    std::vector<VocalPassage> passages;
    for (const Run& run : kept)
    {
        if (! run.confirmed)
            continue;
        const double t0 = std::min (duration, seconds (run.start));
        const double t1 = std::min (duration, seconds (run.end));
        if (t0 < t1)
            passages.push_back ({ t0, t1, {} });
    }
    return passages;
}

std::vector<double> singing_per_beat (const std::vector<Beat>& beats, const std::vector<float>& values, double fps)
{
    // Lets a time that lands on a frame boundary, up to rounding noise, start at that frame.
    constexpr double boundary_allowance = 1e-9;
    constexpr double lone_beat_seconds = 0.5;

    const double frames = static_cast<double> (values.size());
    std::vector<double> levels;
    levels.reserve (beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        const double t = beats[i].t;
        double end = t + lone_beat_seconds;
        if (i + 1 < beats.size())
            end = beats[i + 1].t;
        else if (i > 0)
            end = t + (t - beats[i - 1].t);

        // Both bounds round the same way, so the ranges of neighbouring beats meet without gap or
        // overlap. At 100 fps a beat at 0.07 s gives 7.000000000000001, which the allowance brings
        // to frame 7 instead of 8.
        const double first = std::ceil (t * fps - boundary_allowance);
        const double last = std::ceil (end * fps - boundary_allowance);
        // A beat with no frame start inside it has an empty range and falls to the second branch:
        // at 10 fps, beats at 0.31 and 0.35 both round up to 4.
        double level = 0.0;
        if (std::max (first, 0.0) < std::min (frames, last))
        {
            const std::size_t from = clamped_index (first, values.size());
            const std::size_t to = clamped_index (last, values.size());
            double sum = 0.0;
            for (std::size_t k = from; k < to; ++k)
                sum += static_cast<double> (values[k]);
            level = sum / static_cast<double> (to - from);
        }
        else if (first >= 0.0 && first < frames)
            level = static_cast<double> (values[clamped_index (first, values.size())]);
        levels.push_back (unit_limited (level));
    }
    return levels;
}

std::vector<PartVocals> vocal_parts (const std::vector<VocalPassage>& passages, const Structure& structure, double duration)
{
    std::vector<PartVocals> parts;
    const auto& sections = structure.sections;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const double a = sections[i].t;
        if (a < 0.0 || a > duration || (! parts.empty() && ! (a > parts.back().t)))
            continue;
        const double end = std::min (duration, i + 1 < sections.size() ? sections[i + 1].t : duration);
        double sung = 0.0;
        if (end > a)
        {
            // A passage outside the section has a negative overlap, taken as 0. A section from 10
            // to 20 with passages 5 to 12 and 18 to 25 gets (2 + 2) / 10 = 0.4.
            double covered = 0.0;
            for (const VocalPassage& p : passages)
                covered += std::max (0.0, std::min (p.t1, end) - std::max (p.t0, a));
            sung = unit_limited (covered / (end - a));
        }
        parts.push_back ({ a, three_decimals (sung), {} });
    }
    return parts;
}

double vocals_sure (const std::vector<float>& values, double fps, const std::vector<VocalPassage>& passages,
                    const VocalRules& rules)
{
    const float on = static_cast<float> (rules.on);
    const float very_strong = static_cast<float> (rules.very_strong);
    std::size_t sung = 0;
    std::size_t sure = 0;
    for (const VocalPassage& p : passages)
    {
        // Passage times are frame numbers divided by fps, or the duration, so the product can fall
        // just beside a whole number; rounding recovers the frame.
        const std::size_t from = clamped_index (std::round (fps * p.t0), values.size());
        const std::size_t to = clamped_index (std::round (fps * p.t1), values.size());
        // Bridged gaps lie inside the passages, so frames under the threshold have to be left out
        // of both counts.
        for (std::size_t k = from; k < to; ++k)
            if (values[k] >= on)
            {
                ++sung;
                if (values[k] >= very_strong)
                    ++sure;
            }
    }
    return sung == 0 ? 0.0 : three_decimals (static_cast<double> (sure) / static_cast<double> (sung));
}

} // namespace velmora
