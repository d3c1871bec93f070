#include "tests/support/stand_in_reaper.h"

#include <algorithm>
#include <cmath>

namespace velmora::test
{
namespace
{

// A tempo applies from its point on, in quarter notes a minute.
struct TempoPoint
{
    double time = 0.0;
    double qn = 0.0;
    double bpm = 120.0;
};

// A run of measures of one time signature, from the quarter note where it starts.
struct SignatureRun
{
    double qn = 0.0;
    int measure = 0;
    int numerator = 4;
    int denominator = 4;

    [[nodiscard]] double measureQn() const { return numerator * 4.0 / denominator; }
};

// The tempo map as a table of points and runs, searched by halving: REAPER's projects hold
// thousands of tempo markers, and every question about a measure goes through this table.
struct TempoTable
{
    std::vector<TempoPoint> points {{0.0, 0.0, 120.0}};
    std::vector<SignatureRun> runs {{}};

    /** Takes the next marker, in time order. */
    void add (const reaper::TempoMarker& marker)
    {
        const auto& last = points.back();
        if (marker.time <= last.time)
            points.back().bpm = marker.bpm;
        else
            points.push_back ({marker.time, last.qn + (marker.time - last.time) * last.bpm / 60.0, marker.bpm});
        if (marker.numerator > 0 && marker.denominator > 0)
            add_signature (qn_of_time (marker.time), marker.numerator, marker.denominator);
    }

    /** The last point at or before the time; the first when none is. */
    [[nodiscard]] const TempoPoint& point_at (double time) const
    {
        const auto after = std::upper_bound (points.begin(), points.end(), time,
                                             [] (double t, const TempoPoint& p) { return t < p.time; });
        return after == points.begin() ? points.front() : *(after - 1);
    }

    [[nodiscard]] double qn_of_time (double time) const
    {
        const auto& point = point_at (time);
        return point.qn + (time - point.time) * point.bpm / 60.0;
    }

    [[nodiscard]] double time_of_qn (double qn) const
    {
        const auto after = std::upper_bound (points.begin(), points.end(), qn,
                                             [] (double q, const TempoPoint& p) { return q < p.qn; });
        const auto& point = after == points.begin() ? points.front() : *(after - 1);
        return point.time + (qn - point.qn) * 60.0 / point.bpm;
    }

    /** The last run starting at or before the measure; the first when none does. */
    [[nodiscard]] std::size_t run_of_measure (int measure) const
    {
        const auto after = std::upper_bound (runs.begin(), runs.end(), measure,
                                             [] (int m, const SignatureRun& r) { return m < r.measure; });
        return after == runs.begin() ? 0 : static_cast<std::size_t> (after - runs.begin() - 1);
    }

    /** The last run starting at or before the quarter note (within 1e-9); the first when none does. */
    [[nodiscard]] const SignatureRun& run_of_qn (double qn) const
    {
        const auto after = std::upper_bound (runs.begin(), runs.end(), qn + 1e-9,
                                             [] (double q, const SignatureRun& r) { return q < r.qn; });
        return after == runs.begin() ? runs.front() : *(after - 1);
    }

private:
    // Every time-signature marker starts a measure: a run cut short by one ends its last measure early.
    void add_signature (double qn, int numerator, int denominator)
    {
        auto& last = runs.back();
        if (qn <= last.qn + 1e-9)
        {
            last.numerator = numerator;
            last.denominator = denominator;
            return;
        }
        const int measures = static_cast<int> (std::ceil ((qn - last.qn) / last.measureQn() - 1e-9));
        runs.push_back ({qn, last.measure + measures, numerator, denominator});
    }
};

/** The table of the markers, kept from the last call: the table depends on nothing else, and
    the apply asks about measures between adding markers at the end one at a time, so a table
    of the first markers is carried on rather than made again. */
const TempoTable& table_of (const StandInReaper::State& state)
{
    thread_local std::vector<reaper::TempoMarker> markers;
    thread_local TempoTable table;
    const auto& tempo = state.tempo;
    // A plain loop over what the table is made of: the tests under the sanitisers run this on
    // every call, and iterator calls there cost ten times as much.
    const std::size_t kept = markers.size();
    bool prefix = kept <= tempo.size();
    const auto* a = markers.data();
    const auto* b = tempo.data();
    for (std::size_t i = 0; prefix && i < kept; ++i)
        prefix = a[i].time == b[i].time && a[i].bpm == b[i].bpm && a[i].numerator == b[i].numerator
                 && a[i].denominator == b[i].denominator;
    if (! prefix)
    {
        markers.clear();
        table = {};
    }
    for (auto i = markers.size(); i < tempo.size(); ++i)
    {
        table.add (tempo[i]);
        markers.push_back (tempo[i]);
    }
    return table;
}

MeasureInfo measure_info (const TempoTable& table, int measure)
{
    const auto at = table.run_of_measure (measure);
    const auto& run = table.runs[at];
    MeasureInfo info;
    info.startQn = run.qn + (measure - run.measure) * run.measureQn();
    info.endQn = info.startQn + run.measureQn();
    if (at + 1 < table.runs.size())
        info.endQn = std::min (info.endQn, table.runs[at + 1].qn);
    info.numerator = run.numerator;
    info.denominator = run.denominator;
    info.time = table.time_of_qn (info.startQn);
    info.bpm = table.point_at (info.time).bpm;
    return info;
}

} // namespace

MeasureInfo measure_info (const StandInReaper::State& state, int measure)
{
    return measure_info (table_of (state), measure);
}

std::pair<int, double> measure_and_beat (const StandInReaper::State& state, double time)
{
    const auto& table = table_of (state);
    const double qn = table.qn_of_time (time);
    const auto& run = table.run_of_qn (qn);
    const int measure = run.measure + static_cast<int> (std::floor ((qn - run.qn) / run.measureQn() + 1e-9));
    const double start = run.qn + (measure - run.measure) * run.measureQn();
    return {measure, std::max (0.0, qn - start) * run.denominator / 4.0};
}

double time_of_position (const StandInReaper::State& state, int measure, double beat)
{
    const auto& table = table_of (state);
    const auto info = measure_info (table, measure);
    return table.time_of_qn (info.startQn + beat * 4.0 / info.denominator);
}

} // namespace velmora::test
