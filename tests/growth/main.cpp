// The growth harness: every reader and handler of outside input, each family grown by doubling
// one count, measured in CPU time and peak memory. Ends with 1 when a family's cost grows faster
// than linearly at its larger sizes.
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

    const auto start = std::chrono::steady_clock::now();
    std::printf ("Growth of every reader and handler of outside input: a family fails when its doublings from the "
                 "second size on cost on average more than %.1f times the one before them in CPU time or in peak memory (counted "
                 "as at least %.0f MB), measured twice (CPU time, medians of 3: the calling thread's, the process's for the saved state and find similar through the "
                 "processor, whose work runs on job threads); when it has a plain input and its largest size costs "
                 "more than the times given of what the plain input costs at that size, measured twice; and when it "
                 "counts its calls into REAPER and they grow by more than it allows for each item added.\n\n",
                 velmora::growth::largest_ratio, velmora::growth::smallest_peak_mb);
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
