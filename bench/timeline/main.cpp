// Paints the timeline of a 10-minute song into an image: a full render of the cached image,
// a cached paint, and a one-column step of the playhead, for three windows at scales 1 and 2.
// Run it under Xvfb, as the user-interface tests run.

#include "app/processor/Processor.h"
#include "app/timeline/TimelineView.h"
#include "bench/support/timing.h"
#include "bench/timeline/panels.h"
#include "core/editor/editor_model.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "core/waveform/waveform_mips.h"
#include "tests/support/processor_maker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace
{

using namespace velmora;

constexpr double songSeconds = 600.0;
constexpr double beatSeconds = 60.0 / 124.0;

// Gives one random code for each time, so the curve's two lists stay the same length. The
// distribution draws int because the standard does not allow it a byte type.
Curve curveOf (const std::vector<double>& times, std::mt19937& random)
{
    Curve curve;
    curve.t = times;
    std::uniform_int_distribution<int> value (0, 255);
    for (std::size_t i = 0; i < times.size(); ++i)
        curve.v.bytes.push_back (static_cast<std::uint8_t> (value (random)));
    return curve;
}

// Builds the song that every figure is measured on. One generator with a fixed seed serves the
// hits and then both curves, so adding, removing or reordering a draw changes all that follow it.
std::shared_ptr<const LoadedSong> tenMinuteSong()
{
    std::mt19937 random (124);
    BeatMap map;
    std::vector<Beat> beats;
    std::vector<Bar> bars;
    // Kept apart from beats, which is moved into the map before the two curves need the times.
    std::vector<double> beatTimes;
    // Only whole bars are made. A bar lasts 240 / 124 = 1.935 s, and the 310th ends at 600 s
    // itself, so < in place of <= would lose it.
    for (int b = 0; (b + 1) * 4 * beatSeconds <= songSeconds; ++b)
    {
        Bar bar;
        bar.id = b + 1;
        bar.startBeatId = static_cast<std::int64_t> (beats.size() + 1);
        bar.beatCount = 4;
        bar.num = 4;
        bar.den = 4;
        bar.beatLengths.assign (4, 1);
        bar.subdiv = "binary";
        bar.partial = "none";
        bar.conf = 0.3 + 0.7 * static_cast<double> ((b * 37) % 100) / 100.0;
        for (int k = 0; k < 4; ++k)
        {
            Beat beat;
            beat.id = static_cast<std::int64_t> (beats.size() + 1);
            // Multiplied out from the beat's index instead of summed, so rounding errors do not
            // build up over the 1240 beats.
            beat.t = (b * 4 + k) * beatSeconds;
            beat.src = (b % 17 == 3) ? "fill" : "model";
            beatTimes.push_back (beat.t);
            beats.push_back (beat);
        }
        bars.push_back (bar);
    }
    map.source.durationSec = songSeconds;
    map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));

    Lanes lanes;
    lanes.paramsId = "hits-1";
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (const char* name : { "kick", "snare", "hihat", "bass", "all" })
    {
        LaneHits lane;
        lane.name = name;
        for (int i = 0; i < 2000; ++i)
        {
            // Each hit falls at random within its own slot of 0.3 s, which keeps the times in
            // ascending order and inside the song: i = 10 with a draw of 0.5 gives 3.15 s.
            lane.t.push_back ((i + unit (random)) * songSeconds / 2000.0);
            lane.strength.push_back (unit (random));
            lane.salience.push_back (unit (random));
        }
        lanes.hits.push_back (std::move (lane));
    }
    map.lanes = std::make_shared<const Lanes> (std::move (lanes));
    const char* colours[] = { "#E69F00", "#56B4E9", "", "#009E73" };
    for (int i = 0; i < 40; ++i)
    {
        Cue cue;
        cue.id = i + 1;
        cue.t = i * 15.0 + 1.0;
        cue.name = "Marker " + std::to_string (i + 1);
        cue.kind = "marker";
        // An empty entry is skipped, and that cue keeps the colour it was constructed with.
        if (*colours[i % 4] != '\0')
            cue.colour = colours[i % 4];
        map.cues.push_back (cue);
    }
    for (int i = 0; i < 10; ++i)
    {
        Section s;
        s.id = i + 1;
        s.t = i * 60.0;
        s.name = "Part " + std::to_string (i + 1);
        s.src = "user";
        map.sections.push_back (s);
    }
    Structure structure;
    structure.version = 1;
    structure.energy = curveOf (beatTimes, random);
    map.structure = std::make_shared<const Structure> (std::move (structure));
    Vocals vocals;
    vocals.version = 1;
    vocals.sure = 0.8;
    vocals.singing = curveOf (beatTimes, random);
    for (int i = 0; i < 30; ++i)
    {
        VocalPassage passage;
        // Ten seconds of passage alternate with ten of gap, the last passage running from 582 to
        // 592 s.
        passage.t0 = i * 20.0 + 2.0;
        passage.t1 = i * 20.0 + 12.0;
        vocals.passages.push_back (passage);
    }
    map.vocals = std::make_shared<const Vocals> (std::move (vocals));

    auto song = std::make_shared<LoadedSong>();
    song->map = std::make_shared<const BeatMap> (std::move (map));
    // The view is made from song->map, so the map has to be in place first.
    song->view = make_song_view (song->map, "bench.wav", "");
    // A synthetic waveform: a 110 Hz tone under a slow swell, mono at 8000 Hz.
    std::vector<float> samples (static_cast<std::size_t> (songSeconds * 8000.0));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double> (i) / 8000.0;
        // The swell passes through zero about every 63 s, so the waveform has both tall and nearly
        // flat stretches, and its peak stays within 0.8.
        samples[i] = static_cast<float> (0.8 * std::sin (0.05 * t) * std::sin (2.0 * 3.141592653589793 * 110.0 * t));
    }
    song->waveform = std::make_shared<const WaveformMips> (samples, 1, 8000);
    song->hasAudio = true;
    return song;
}

struct Figures
{
    double median = 0.0, p95 = 0.0;
};

// Sorts its own copy and picks p95 by index, without interpolating: of 40 times it takes index 38,
// the second largest. The list must not be empty, as both figures index into it.
Figures figuresOf (std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    return { bench::median (times), times[std::min (times.size() - 1, times.size() * 95 / 100)] };
}

} // namespace

int main()
{
    // Declared first so that it is destroyed last: JUCE has to stay initialised for as long as the
    // processor and the view exist.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto made = velmora::test::make_standalone();
    auto& processor = *made;
    const auto song = tenMinuteSong();
    processor.songLoaded (song, false);

    vm_app::TimelineView view (processor);
    view.setSize (1320, 760);
    auto& model = processor.editorModel();
    // An even count ends each window and scale on the sensitivity 0.5 + 1e-9, so the first round
    // of the next one, at 0.5, is a change as well.
    constexpr int rounds = 40;

    // The sizes and counts here are plain text; they must be edited by hand when the song or the
    // view's size changes.
    std::printf ("timeline 1320 x 760, 10 minutes at 124 BPM, 5 lanes of 2000 hits, 40 markers, 10 sections\n");
    std::printf ("%-8s %5s  %22s  %22s  %22s  %14s\n", "window", "scale", "render median/p95 ms", "cached median/p95 ms",
                 "step median/p95 ms", "layerMs median");
    for (const double window : { songSeconds, 60.0, 8.0 })
        for (const float scale : { 1.0f, 2.0f })
        {
            // A software image keeps the drawing in memory and on the processor. It grows with the
            // scale, to 2640 x 1520 at 2, and the transform below stretches the view's 1320 x 760
            // to fill it.
            juce::Image target (juce::Image::RGB, static_cast<int> (1320 * scale), static_cast<int> (760 * scale), true,
                                juce::SoftwareImageType());
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (scale));
            // The whole song can only start at 0; the shorter windows start at 200 s, well inside
            // it.
            const double start = window >= songSeconds ? 0.0 : 200.0;
            model.zoom_around (window, start);
            model.set_view_start (start);
            // A third of the way in, which leaves ample room to the right for the 40 one-column
            // steps.
            model.set_playhead (start + window / 3.0);

            std::vector<double> render, cached, step, layer;
            for (int i = 0; i < rounds; ++i)
            {
                // A sensitivity a hair away changes the image's key (and no hit), so every round renders.
                model.set_hit_sensitivity (0.5 + (i % 2 == 0 ? 0.0 : 1e-9));
                // The clock starts after the model is changed, so only painting is timed. The
                // three paints of a round build on each other: the first renders the image that
                // the next two are meant to reuse.
                auto began = bench::Clock::now();
                view.paintEntireComponent (g, false);
                render.push_back (bench::ms_since (began));
                // Read before the next two paints, so that it belongs to the render.
                layer.push_back (view.paintCounts().layerMs);

                began = bench::Clock::now();
                view.paintEntireComponent (g, false);
                cached.push_back (bench::ms_since (began));

                // Dividing by the scale makes the step one column of the target image, not of the
                // view: 60 s over 1200 pixels at scale 2 would be 0.025 s. The steps add up from
                // round to round.
                model.set_playhead (model.playhead + model.visibleSeconds / model.widthPixels / scale);
                began = bench::Clock::now();
                view.paintEntireComponent (g, false);
                step.push_back (bench::ms_since (began));
            }
            const auto r = figuresOf (render), c = figuresOf (cached), s = figuresOf (step);
            // Each pair takes 10 + 3 + 9 = 22 characters, the width of its heading above; change
            // the two formats together.
            std::printf ("%-8.0f %5.0f  %10.3f / %-9.3f  %10.3f / %-9.3f  %10.3f / %-9.3f  %14.3f\n", window, scale, r.median, r.p95,
                         c.median, c.p95, s.median, s.p95, bench::median (layer));
        }
    // The aims are only printed. No figure is compared with them, and the exit code does not
    // depend on them.
    std::printf ("aims at scale 1: render under 8 ms, cached under 1 ms, step under 0.3 ms\n");
    // Comes last because it opens another song in the same processor, which the timeline's figures
    // must not see.
    benchPanels (processor, song);
    return 0;
}
