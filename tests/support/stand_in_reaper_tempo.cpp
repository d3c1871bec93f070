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

std::vector<TempoPoint> tempo_points (const StandInReaper::State& state)
{
    std::vector<TempoPoint> points {{0.0, 0.0, 120.0}};
    for (const auto& marker : state.tempo)
    {
        const auto& last = points.back();
        if (marker.time <= last.time)
        {
            points.back().bpm = marker.bpm;
            continue;
        }
        points.push_back ({marker.time, last.qn + (marker.time - last.time) * last.bpm / 60.0, marker.bpm});
    }
    return points;
}

double qn_of_time (const std::vector<TempoPoint>& points, double time)
{
    auto point = points.front();
    for (const auto& p : points)
        if (p.time <= time)
            point = p;
    return point.qn + (time - point.time) * point.bpm / 60.0;
}

double time_of_qn (const std::vector<TempoPoint>& points, double qn)
{
    auto point = points.front();
    for (const auto& p : points)
        if (p.qn <= qn)
            point = p;
    return point.time + (qn - point.qn) * 60.0 / point.bpm;
}

std::vector<SignatureRun> signature_runs (const StandInReaper::State& state, const std::vector<TempoPoint>& points)
{
    std::vector<SignatureRun> runs {{}};
    for (const auto& marker : state.tempo)
    {
        if (marker.numerator <= 0 || marker.denominator <= 0)
            continue;
        const double qn = qn_of_time (points, marker.time);
        auto& last = runs.back();
        if (qn <= last.qn + 1e-9)
        {
            last.numerator = marker.numerator;
            last.denominator = marker.denominator;
            continue;
        }
        const int measures = static_cast<int> (std::ceil ((qn - last.qn) / last.measureQn() - 1e-9));
        runs.push_back ({qn, last.measure + measures, marker.numerator, marker.denominator});
    }
    return runs;
}

double bpm_at (const std::vector<TempoPoint>& points, double time)
{
    double bpm = points.front().bpm;
    for (const auto& p : points)
        if (p.time <= time)
            bpm = p.bpm;
    return bpm;
}

} // namespace

MeasureInfo measure_info (const StandInReaper::State& state, int measure)
{
    const auto points = tempo_points (state);
    const auto runs = signature_runs (state, points);
    std::size_t at = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].measure <= measure)
            at = i;
    const auto& run = runs[at];
    MeasureInfo info;
    info.startQn = run.qn + (measure - run.measure) * run.measureQn();
    info.endQn = info.startQn + run.measureQn();
    if (at + 1 < runs.size())
        info.endQn = std::min (info.endQn, runs[at + 1].qn);
    info.numerator = run.numerator;
    info.denominator = run.denominator;
    info.time = time_of_qn (points, info.startQn);
    info.bpm = bpm_at (points, info.time);
    return info;
}

std::pair<int, double> measure_and_beat (const StandInReaper::State& state, double time)
{
    const auto points = tempo_points (state);
    const auto runs = signature_runs (state, points);
    const double qn = qn_of_time (points, time);
    auto run = runs.front();
    for (const auto& r : runs)
        if (r.qn <= qn + 1e-9)
            run = r;
    const int measure = run.measure + static_cast<int> (std::floor ((qn - run.qn) / run.measureQn() + 1e-9));
    const double start = run.qn + (measure - run.measure) * run.measureQn();
    return {measure, std::max (0.0, qn - start) * run.denominator / 4.0};
}

double time_of_position (const StandInReaper::State& state, int measure, double beat)
{
    const auto info = measure_info (state, measure);
    return time_of_qn (tempo_points (state), info.startQn + beat * 4.0 / info.denominator);
}

} // namespace velmora::test
