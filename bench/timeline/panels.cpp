/*
 * Measures how long the marker list and the show view take to paint into software images. The
 * given song is copied with a new, larger set of markers and opened in the processor, from which
 * both components are then built, so that step has to come first. Each round moves the component
 * outside the timed span, paints it, and stores the milliseconds; the medians and worst times are
 * printed at the end beside their aims, which nothing enforces.
 */
#include "bench/timeline/panels.h"

#include "app/list/MarkerListPanel.h"
#include "app/processor/Processor.h"
#include "app/show/ShowView.h"
#include "bench/support/timing.h"
#include "core/beatmap/beat_map.h"
#include "core/songview/song_view.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Works on copies of the map and the song, so the caller's song keeps its own markers.
std::shared_ptr<const velmora::LoadedSong> withMarkers (const velmora::LoadedSong& song, int count)
{
    auto map = std::make_shared<velmora::BeatMap> (*song.map);
    map->cues.clear();
    const char* colours[] = { "#E69F00", "#56B4E9", "", "#009E73" };
    for (int i = 0; i < count; ++i)
    {
        velmora::Cue cue;
        cue.id = i + 1;
        // Centres each marker in an equal share of the song: 5000 over 600 s are 0.12 s apart,
        // from 0.06 to 599.94 s.
        cue.t = (i + 0.5) * map->source.durationSec / count;
        // Names repeat after 250 markers while ids stay unique.
        cue.name = "Cue " + std::to_string (i % 250 + 1);
        cue.kind = "marker";
        if (*colours[i % 4] != '\0')
            cue.colour = colours[i % 4];
        map->cues.push_back (cue);
    }
    auto out = std::make_shared<velmora::LoadedSong> (song);
    out->map = map;
    // The copied view still belongs to the old map, so it is rebuilt once the new one is set.
    out->view = velmora::make_song_view (out->map, "bench.wav", "");
    return out;
}

} // namespace

void benchPanels (vm_app::Processor& processor, const std::shared_ptr<const velmora::LoadedSong>& song)
{
    processor.songLoaded (withMarkers (*song, 5000), false);
    processor.setListShown (true);
    constexpr int rounds = 200;

    vm_app::MarkerListPanel list (processor);
    list.setSize (1320, vm_app::markerListHeight (10, 1320, 10));
    list.refresh();
    juce::Image listImage (juce::Image::RGB, list.getWidth(), list.getHeight(), true, juce::SoftwareImageType());
    std::vector<double> listTimes;
    for (int i = 0; i < rounds; ++i)
    {
        // Staying below 4990 leaves ten rows to show under the top one. 97 shares no factor with
        // 4990, so no top row comes twice in 200 rounds: round 51 is at 4947, round 52 at 54.
        list.scrollToRow ((i * 97) % 4990); // new texts every round, after the first pass through the cache
        juce::Graphics g (listImage);
        const auto began = velmora::bench::Clock::now();
        list.paintEntireComponent (g, false);
        listTimes.push_back (velmora::bench::ms_since (began));
    }

    vm_app::ShowView show (processor);
    show.setSize (1920, 1080);
    juce::Image showImage (juce::Image::RGB, 1920, 1080, true, juce::SoftwareImageType());
    std::vector<double> showTimes, stepTimes, partTimes;
    for (int i = 0; i < rounds; ++i)
    {
        const double t = 30.0 + i * 0.37;
        show.setPosition (t);
        juce::Graphics g (showImage);
        auto began = velmora::bench::Clock::now();
        show.paintEntireComponent (g, false);
        showTimes.push_back (velmora::bench::ms_since (began));
        // Times the move alone, 4 ms onward, without a paint.
        began = velmora::bench::Clock::now();
        show.setPosition (t + 0.004);
        stepTimes.push_back (velmora::bench::ms_since (began));

        // What a playing frame repaints: the progress strip, the counter and the beat dots.
        juce::Graphics part (showImage);
        const auto& a = show.areas();
        juce::RectangleList<int> areas (a.strip);
        // Rounds outwards to whole pixels, so the edges of a fractional area are painted too.
        areas.add (a.counter.getSmallestIntegerContainer());
        areas.add (a.dots.getSmallestIntegerContainer());
        // The clip belongs to this round's second context only; the full paint above uses its own.
        part.reduceClipRegion (areas);
        began = velmora::bench::Clock::now();
        show.paintEntireComponent (part, false);
        partTimes.push_back (velmora::bench::ms_since (began));
    }
    // Needs at least one time, since it reads through the iterator that max_element returns.
    const auto worst = [] (const std::vector<double>& times) { return *std::max_element (times.begin(), times.end()); };
    std::printf ("marker list 1320 x %d, 10 rows of 5000 markers: paint median %.3f ms, worst %.3f ms (aim under 2 ms)\n",
                 list.getHeight(), velmora::bench::median (listTimes), worst (listTimes));
    std::printf ("show view 1920 x 1080, 5000 markers: frame median %.3f ms, worst %.3f ms (aim under 1 ms); "
                 "setPosition median %.4f ms; a playing frame's areas median %.3f ms\n",
                 velmora::bench::median (showTimes), worst (showTimes), velmora::bench::median (stepTimes),
                 velmora::bench::median (partTimes));
}
