// The apply of a three-hour map with tempo drift and meter changes into the stand-in REAPER,
// then the grid check over it. The time spent inside the stand-in is counted apart, so the
// product's own share is printed beside the whole. Aim: the product's share under 1 s each.

#include "bench/support/timing.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/grid_check.h"
#include "tests/support/long_song_map.h"
#include "tests/support/stand_in_reaper.h"

#include <cstdio>
#include <vector>

namespace
{

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;
namespace reaper = velmora::reaper;

/** Passes every operation on to the stand-in's project and adds up the time spent there. */
class TimedProject final : public reaper::Project
{
public:
    explicit TimedProject (reaper::Project& project) : inner (project) {}

    // Running total in milliseconds over the calls made so far. It is public so that main can read
    // it after one phase and set it back to zero before the next.
    double insideMs = 0.0;

    // The timer needs a name: a named local lives until the return value has been made, so its
    // destructor adds the whole inner call. An unnamed temporary would end at its own semicolon,
    // before the call, and count almost nothing. The other overrides follow the same pattern.
    int count_tempo_markers() override { const Timer timer { insideMs }; return inner.count_tempo_markers(); }
    reaper::TempoMarker tempo_marker (int i) override { const Timer timer { insideMs }; return inner.tempo_marker (i); }
    bool delete_tempo_marker (int i) override { const Timer timer { insideMs }; return inner.delete_tempo_marker (i); }
    bool add_tempo_marker (int measure, double beat, double bpm, int num, int den) override
    {
        const Timer timer { insideMs };
        return inner.add_tempo_marker (measure, beat, bpm, num, den);
    }
    double measure_start (int measure) override { const Timer timer { insideMs }; return inner.measure_start (measure); }
    std::string format_position (int measure) override { const Timer timer { insideMs }; return inner.format_position (measure); }
    int count_markers() override { const Timer timer { insideMs }; return inner.count_markers(); }
    reaper::ProjectMarker marker (int i) override { const Timer timer { insideMs }; return inner.marker (i); }
    bool delete_marker (int i) override { const Timer timer { insideMs }; return inner.delete_marker (i); }
    int add_marker (bool region, double start, double end, const std::string& name, int colour) override
    {
        const Timer timer { insideMs };
        return inner.add_marker (region, start, end, name, colour);
    }
    int native_colour (int r, int g, int b) override { const Timer timer { insideMs }; return inner.native_colour (r, g, b); }
    std::string ext_state (const std::string& key) override { const Timer timer { insideMs }; return inner.ext_state (key); }
    int set_ext_state (const std::string& key, const std::string& value) override
    {
        const Timer timer { insideMs };
        return inner.set_ext_state (key, value);
    }
    int count_items() override { const Timer timer { insideMs }; return inner.count_items(); }
    reaper::ItemHandle item (int i) override { const Timer timer { insideMs }; return inner.item (i); }
    double item_beat_attach_mode (reaper::ItemHandle item) override
    {
        const Timer timer { insideMs };
        return inner.item_beat_attach_mode (item);
    }
    bool set_item_beat_attach_mode (reaper::ItemHandle item, double value) override
    {
        const Timer timer { insideMs };
        return inner.set_item_beat_attach_mode (item, value);
    }
    double timebase() override { const Timer timer { insideMs }; return inner.timebase(); }
    int timebase_flags() override { const Timer timer { insideMs }; return inner.timebase_flags(); }
    bool has_command (int command) override { const Timer timer { insideMs }; return inner.has_command (command); }
    void run_command (int command) override { const Timer timer { insideMs }; inner.run_command (command); }
    void begin_undo() override { const Timer timer { insideMs }; inner.begin_undo(); }
    void end_undo (const std::string& label) override { const Timer timer { insideMs }; inner.end_undo (label); }
    std::string undo_label() override { const Timer timer { insideMs }; return inner.undo_label(); }
    bool undo() override { const Timer timer { insideMs }; return inner.undo(); }
    void prevent_refresh (bool on) override { const Timer timer { insideMs }; inner.prevent_refresh (on); }
    void refresh() override { const Timer timer { insideMs }; inner.refresh(); }

private:
    /** Adds the time from its making to its end to the total. */
    struct Timer
    {
        // Refers to the wrapper's insideMs, so each timer adds to the same sum.
        double& totalMs;
        // The braces at the call sites give only totalMs, so this default reads the clock at the
        // moment the timer is made.
        Clock::time_point start = Clock::now();
        // Runs as the override's scope closes, also when the inner call leaves by an exception.
        ~Timer() { totalMs += ms_since (start); }
    };

    reaper::Project& inner;
};

} // namespace

int main()
{
    // Built once, outside the timed spans, and shared by all rounds.
    const auto map = velmora::test::three_hour_map_with_meter_changes();
    velmora::Placement placement;
    placement.songZero = 150.0;
    std::vector<double> apply;
    std::vector<double> applyOwn;
    std::vector<double> check;
    std::vector<double> checkOwn;
    // Overwritten in each round, so the counts printed at the end are those of the last one.
    reaper::ApplyResult result;
    reaper::GridCheck grid;
    for (int round = 0; round < 5; ++round)
    {
        velmora::test::StandInReaper standIn;
        TimedProject project (standIn.project());
        auto start = Clock::now();
        result = reaper::apply_map (project, map, placement, {});
        apply.push_back (ms_since (start));
        applyOwn.push_back (apply.back() - project.insideMs);

        // Without this reset the time of the apply would also be taken off the check's own share,
        // which could then fall below zero.
        project.insideMs = 0.0;
        start = Clock::now();
        // Must follow the apply on the same project and with the same placement, since it checks
        // the grid that the apply left there.
        grid = reaper::check_grid (project, map, placement, 0.001);
        check.push_back (ms_since (start));
        checkOwn.push_back (check.back() - project.insideMs);
    }
    std::printf ("apply_map of a 3-hour map with tempo drift and meter changes into the stand-in REAPER (%llu bars, %llu "
                 "tempo markers): %.1f ms, of which the product's own %.1f ms (aim under 1000 ms; median of 5)\n",
                 static_cast<unsigned long long> (result.barCount),
                 static_cast<unsigned long long> (result.tempoMarkerCount), median (apply), median (applyOwn));
    std::printf ("check_grid over it (%llu bars, %zu off): %.1f ms, of which the product's own %.1f ms (aim under 1000 ms; "
                 "median of 5)\n",
                 static_cast<unsigned long long> (grid.bars), grid.mismatches.size(), median (check), median (checkOwn));
    // The aims are only printed: neither a slow run nor bars that are off change the exit code.
    return 0;
}
