// Lays the standalone editor out at widths from 1000 to 3840 pixels: each resized runs the top
// bar's level search and the tool row's. A window being dragged wider lays out once a frame,
// so one layout should stay under 1 ms. Prints the median and the slowest width's median in
// milliseconds, for the standalone program and the plug-in.
//
//   bench_editor_layout

#include "app/editor/EditorComponent.h"
#include "app/editor/ReadoutBox.h"
#include "bench/editor_layout/frame.h"
#include "bench/support/timing.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int runs = 25;
constexpr int widthStep = 40;

void measure (const char* name, juce::AudioProcessor::WrapperType type)
{
    const auto processor = velmora::test::make_processor (type);
    auto editor = std::make_unique<vm_app::EditorComponent> (*processor);
    // A song's readout and a long title, so that both searches go through their levels.
    vm_app::EditorComponent::ReadoutBox::Data song;
    song.clock = "3:12.40";
    song.bar = "88";
    song.beat = "2";
    song.tempo = "128.0";
    song.meter = "7/8 (2+2+3)";
    song.widestMeter = "7/8 (2+2+3)";
    song.toCheck = true;
    song.songHasBarsToCheck = true;
    song.songPresent = true;
    song.confidence = 0.42;
    editor->readout().setData (song, false);
    editor->setSongTitle ("A rather long song title for the top bar (final mix)");
    std::vector<double> medians;
    int slowestWidth = 0;
    double slowest = 0.0;
    for (int width = 1000; width <= 3840; width += widthStep)
    {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
        {
            // Each run starts from another width, so nothing is skipped as unchanged.
            editor->setSize (run % 2 == 0 ? width : std::max (width - 1, 1000), 760);
            const auto start = velmora::bench::Clock::now();
            editor->resized();
            times.push_back (velmora::bench::ms_since (start));
        }
        const double m = velmora::bench::median (times);
        medians.push_back (m);
        if (m > slowest)
        {
            slowest = m;
            slowestWidth = width;
        }
    }
    std::printf ("%-10s resized, widths 1000-3840: median %.3f ms, slowest width %d: %.3f ms\n", name,
                 velmora::bench::median (medians), slowestWidth, slowest);
    editor = nullptr;
}

} // namespace

int main()
{
    // The settings of whoever runs the benchmark stay untouched.
    const velmora::test::ScopedEnv noSettings ("VELMORA_SETTINGS", "off");
    const juce::ScopedJuceInitialiser_GUI gui;
    measure ("standalone", juce::AudioProcessor::wrapperType_Standalone);
    measure ("plug-in", juce::AudioProcessor::wrapperType_VST3);
    velmora::bench::measureFrame (1920, 1080);
    velmora::bench::measureFrame (3840, 2160);
    return 0;
}
