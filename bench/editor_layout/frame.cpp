// The whole editor's layout and paint at a window size: resized alone, as a live divider drag
// runs it at each step, and resized plus a full paint of the editor and its children into an
// image, as one frame of a drag. The goal at 1920 x 1080: under 1 ms and 4 ms.

#include "bench/editor_layout/frame.h"

#include "app/editor/EditorComponent.h"
#include "bench/support/timing.h"
#include "tests/support/processor_maker.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace velmora::bench
{

void measureFrame (int width, int height)
{
    constexpr int runs = 40;
    const auto processor = velmora::test::make_processor (juce::AudioProcessor::wrapperType_Standalone);
    auto editor = std::make_unique<vm_app::EditorComponent> (*processor);
    editor->setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    auto& divider = editor->sideDivider();
    divider.onDragStart();

    std::vector<double> layouts;
    std::vector<double> frames;
    for (int run = 0; run < runs; ++run)
    {
        // Each step drags the side panel 2 px further, so each layout has something to do.
        const auto start = Clock::now();
        divider.onDrag (-(run % 20) * 2);
        editor->resized();
        layouts.push_back (ms_since (start));
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        frames.push_back (ms_since (start));
    }
    divider.onDragEnd();
    std::printf ("frame %dx%d: resized median %.3f ms, resized + paint median %.3f ms\n", width, height,
                 median (layouts), median (frames));
    editor = nullptr;
}

} // namespace velmora::bench
