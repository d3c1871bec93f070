// The growth harness: every reader and handler of outside input, each family grown in one count
// to its cap, measured in instructions or CPU time and in peak memory. Ends with 1 when a family
// grows faster than its input, misses the aims at its largest size, costs more than its plain
// input allows or counts more work than it allows; run it under xvfb-run, for the editor's window.
//
//   velmora_growth [SUBSTRING]   only the families whose input or count holds SUBSTRING

#include "tests/growth/families.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

int main (int argc, char** argv)
{
    // The processors made here never read or write the settings of whoever runs the harness.
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::string only = argc > 1 ? argv[1] : "";

    auto families = velmora::growth::core_families();
    for (auto& family : velmora::growth::app_families())
        families.push_back (std::move (family));
    std::ranges::move (velmora::growth::audio_families(), std::back_inserter (families));
    std::ranges::move (velmora::growth::lookup_families(), std::back_inserter (families));
    for (auto& family : velmora::growth::editor_families())
        families.push_back (std::move (family));

    const auto start = std::chrono::steady_clock::now();
    std::printf ("Growth of every reader and handler of outside input, each family measured at its cap (the format's own, "
                 "or the largest input a user has) and the cap's halvings, the same sizes on every machine. A family fails when "
                 "its cost (%s) or its peak memory (over the sizes that peak above %.0f MB) grows as its size to a power above %.1f, "
                 "fitted over all its sizes; when its largest size misses the aims (%.0f ms of CPU time on the reference "
                 "machine's scale, this machine running the calibration loop %.2f times as fast as it, or %.0f MB); when it "
                 "costs more than the times given of its plain input at its largest size; and when the work it counts (the calls "
                 "into REAPER, the lanes a refresh walks over) grows by more than it allows for each item added.\n\n",
                 velmora::growth::counts_instructions() ? "the instructions the calling thread retired, or the process's CPU time where the work runs on job threads"
                                                        : "the least CPU time of up to three runs: this machine counts no instructions",
                 velmora::growth::smallest_peak_mb, velmora::growth::largest_exponent, velmora::growth::aim_ms,
                 1.0 / velmora::growth::reference_scale(), velmora::growth::aim_mb);
    velmora::growth::print_header();
    int failed = 0;
    std::string known;
    for (const auto& family : families)
    {
        if (! only.empty() && (family.input + " " + family.count).find (only) == std::string::npos)
            continue;
        const auto outcome = velmora::growth::measure_family (family);
        velmora::growth::print_row (family, outcome);
        if (! family.known.empty())
        {
            const char* verdict = outcome.failed ? " (failed as known): " : " (passed this time; the mark can go once it passes steadily): ";
            known += "  " + family.input + ", " + family.count + verdict + family.known + "\n";
        }
        else
            failed += outcome.failed ? 1 : 0;
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    if (! known.empty())
        std::printf ("\nKnown to miss their aims (to grow faster than their input, or to cost more than their plain input allows), not counted below:\n%s", known.c_str());
    std::printf ("\n%d famil%s failed; the harness took %.0f s.\n", failed, failed == 1 ? "y" : "ies", seconds);
    return failed == 0 ? 0 : 1;
}
