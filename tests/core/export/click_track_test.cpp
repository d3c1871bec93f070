/*
 * Tests the click track from the choice of clicks to the written sound file. click_events turns
 * the beats and markers of a map into clicks at sample frames, plan_click_track counts them and
 * refuses settings that cannot be written, and write_click_track mixes the clicks, with the song
 * if asked, into a sink. Most tests write to a sink in memory and compare single samples; the last
 * one writes a real WAV file, commits it and lets sox measure it. Samples of several channels are
 * interleaved, so frame f of channel c is at f * channels + c.
 */
#include "core/export/click_track.h"

#include "core/clicks/click_sounds.h"
#include "core/export/export_error.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/error_text.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace
{

using velmora::ClickEvent;
using velmora::ClickKind;
using velmora::ClickOptions;
using velmora::test::build_map;
using velmora::test::error_text_of;
using velmora::test::make_audio;
using velmora::test::make_marker;
using velmora::test::MemorySink;

// The largest positive 16-bit sample as a fraction of 32768, about 0.99997, and so just below 1.
constexpr double full_scale = 32767.0 / 32768.0;

// A low rate keeps the buffers short and the frame numbers easy to check: a time of 0.5 s is frame
// 4000.
ClickOptions at_8k()
{
    ClickOptions options;
    options.sampleRate = 8000;
    return options;
}

TEST (ClickEvents, ClickEveryBeatInTheFileWithDownbeatsAndMarkers)
{
    // A pickup of two beats from -0.5 s, then a 4/4 bar from 0.5 s; beats 0.5 s apart, 3 s of song.
    auto map = build_map ({ { 2, 4, 4, "pickup" }, { 4 } }, -0.5, 0.5, 3.0);
    // The markers are out of order on purpose, since the events must come back sorted by frame.
    // The one at 3.0 s would be frame 24000, one past the last frame of the file, and the one at
    // -0.1 s lies before its start, so neither clicks.
    map.cues = { make_marker (1, 1.25), make_marker (2, 0.5), make_marker (3, 3.0), make_marker (4, -0.1) };
    const auto events = velmora::click_events (map, at_8k(), 8000, 24000);

    const std::vector<std::tuple<std::int64_t, ClickKind, double>> expected = {
        { 0, ClickKind::beat, 0.0 },      // the pickup's second beat; its first lies before the file
        { 4000, ClickKind::bar, 0.5 },    // the first downbeat ...
        { 4000, ClickKind::marker, 0.5 }, // ... and a marker on it, after it
        { 8000, ClickKind::beat, 1.0 },
        { 10000, ClickKind::marker, 1.25 },
        { 12000, ClickKind::beat, 1.5 },
        { 16000, ClickKind::beat, 2.0 },
    };
    // The loop reads both lists by index, so a difference in length must end the test first.
    ASSERT_EQ (events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].frame, std::get<0> (expected[i])) << "event " << i;
        EXPECT_EQ (events[i].kind, std::get<1> (expected[i])) << "event " << i;
        EXPECT_EQ (events[i].time, std::get<2> (expected[i])) << "event " << i;
    }

    // The same seven events, now counted by kind: beats at 0, 1.0, 1.5 and 2.0 s, the downbeat at
    // 0.5 s, and the markers at 0.5 and 1.25 s.
    const auto plan = velmora::plan_click_track (map, at_8k(), nullptr);
    EXPECT_EQ (plan.frames, 24000u);
    EXPECT_EQ (plan.beatClicks, 4u);
    EXPECT_EQ (plan.barClicks, 1u);
    EXPECT_EQ (plan.markerClicks, 2u);

    ClickOptions no_markers = at_8k();
    no_markers.markers = false;
    EXPECT_EQ (velmora::plan_click_track (map, no_markers, nullptr).markerClicks, 0u);

    // Starting at 0 s puts the pickup's first beat inside the file, where the map above left it
    // out.
    const auto pickup_first = velmora::click_events (build_map ({ { 2, 4, 4, "pickup" }, { 4 } }, 0.0, 0.5, 3.0), at_8k(), 8000, 24000);
    EXPECT_EQ (pickup_first.front().kind, ClickKind::beat) << "a pickup's first beat clicks as an ordinary beat";
}

TEST (ClickTrack, WritesTheSoundsAtTheirLevelsAndCutsTheLastClickAtTheEnd)
{
    // One beat 10 frames before the end of a 1 s file, one downbeat at 0.1 s.
    const auto map = build_map ({ { 2 } }, 0.1, 0.89875, 1.0);
    // The downbeat at 0.1 s is frame 800. The beat follows 0.89875 s later, at 0.99875 s, which is
    // frame 7990 of 8000.
    ClickOptions options = at_8k();
    options.beatLevel = 0.5;
    MemorySink sink;
    const auto result = velmora::write_click_track (map, options, nullptr, sink, {}, nullptr);
    EXPECT_EQ (result.gain, 1.0);
    ASSERT_TRUE (sink.finished);
    ASSERT_EQ (sink.samples.size(), 8000u);
    EXPECT_EQ (sink.format.channels, 1u);

    // A downbeat sounds at 2000 Hz and another beat at 1000 Hz. The bar level is left at its
    // default, and the samples are expected unchanged, while the beat is halved by its level of
    // 0.5.
    const auto bar = velmora::make_sine_click (2000.0, 8000.0);
    const auto beat = velmora::make_sine_click (1000.0, 8000.0);
    for (std::size_t k = 0; k < bar.size(); ++k)
        EXPECT_EQ (sink.samples[800 + k], bar[k]) << "bar click sample " << k;
    EXPECT_EQ (sink.samples[799], 0.0f);
    EXPECT_EQ (sink.samples[800 + bar.size()], 0.0f) << "silence after the click";
    // Just ten frames are left, so the rest of this click is cut off and the file does not grow.
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ (sink.samples[7990 + k], static_cast<float> (beat[k] * 0.5)) << "beat click sample " << k;
}

TEST (ClickTrack, TurnsALoudMixDownAsAWholeInsteadOfClipping)
{
    // The song at level 1 near full scale, a downbeat click on top of it.
    const auto audio = make_audio (8000, 2, 4000, [] (std::uint64_t f, std::uint32_t) { return f % 2 == 0 ? 0.9f : -0.9f; });
    auto map = build_map ({ { 1 } }, 0.01, 0.1, 0.5);
    ClickOptions options = at_8k();
    options.withSong = true;
    options.songLevel = 1.0;
    MemorySink sink;
    const auto result = velmora::write_click_track (map, options, audio, sink, {}, nullptr);
    ASSERT_GT (result.peak, 1.0);
    // One gain holds for the whole file, so the balance of song and click is kept. A peak of 1.5,
    // for example, would give a gain of about 0.667.
    EXPECT_DOUBLE_EQ (result.gain, full_scale / result.peak);
    ASSERT_EQ (sink.samples.size(), 8000u);
    float loudest = 0.0f;
    for (const float x : sink.samples)
        loudest = std::max (loudest, std::abs (x));
    EXPECT_NEAR (loudest, full_scale, 1e-6) << "the loudest sample lands at full scale, none beyond";
    // The downbeat is at 0.01 s, frame 80, so sample 0 holds the song alone and shows that the
    // gain also reaches the parts that were not too loud.
    EXPECT_FLOAT_EQ (sink.samples[0], static_cast<float> (0.9f * result.gain)) << "the song before the click, scaled";
}

TEST (ClickTrack, MixesASongSampleThatIsNotANumberAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto audio = make_audio (8000, 1, 8000, [&] (std::uint64_t f, std::uint32_t) {
        return f == 100 ? inf : f == 200 ? nan : f == 300 ? -inf : 0.25f;
    });
    // The downbeat at 0.5 s is frame 4000, far from the three bad samples, so those frames hold
    // nothing but the song.
    auto map = build_map ({ { 1 } }, 0.5, 0.1, 1.0);
    ClickOptions options = at_8k();
    options.withSong = true;
    MemorySink sink;
    const auto result = velmora::write_click_track (map, options, audio, sink, {}, nullptr);
    EXPECT_EQ (result.gain, 1.0) << "one bad sample must not silence the file";
    // The bad samples must be replaced before the peak is taken: an infinite peak would turn the
    // gain, full scale divided by peak, into 0.
    EXPECT_TRUE (std::isfinite (result.peak));
    EXPECT_EQ (sink.samples[100], 0.0f);
    EXPECT_EQ (sink.samples[200], 0.0f);
    EXPECT_EQ (sink.samples[300], 0.0f);
    // The good neighbour of a bad sample keeps its value, scaled by the default song level of 0.7.
    EXPECT_FLOAT_EQ (sink.samples[101], 0.25f * 0.7f);
}

TEST (ClickTrack, RefusesWhatItCannotWrite)
{
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 2.0);
    auto no_length = map;
    no_length.source.durationSec = 0.0;
    const auto mono = make_audio (44100, 1, 10, [] (auto, auto) { return 0.0f; });
    const auto nine = make_audio (44100, 9, 10, [] (auto, auto) { return 0.0f; });
    const auto slow = make_audio (7999, 1, 10, [] (auto, auto) { return 0.0f; });
    // A copy of the audio without its samples, so the pointer is set but there is nothing to mix.
    // It must be refused with the same message as a null pointer.
    auto empty = std::make_shared<velmora::PlaybackAudio> (*mono);
    empty->samples.clear();
    const std::string no_audio = "The click track with the song in it needs the song's audio, and it is not here (not found, "
                                 "or not read). Find the audio, or leave the song out.";
    // Each row changes fresh default options, so one row's setting cannot leak into the next. The
    // map is held by pointer because one row needs the song without a length.
    struct Case { const char* name; std::function<void (ClickOptions&)> change; std::shared_ptr<const velmora::PlaybackAudio> audio;
                  const velmora::BeatMap* map; std::string message; };
    const Case cases[] = {
        { "8 bits", [] (ClickOptions& o) { o.bits = 8; }, nullptr, &map, "An audio file is written with 16 or 24 bits, not 8." },
        { "a level above 1", [] (ClickOptions& o) { o.barLevel = 1.5; }, nullptr, &map, "The levels of the click track are from 0 to 1." },
        { "a level that is not a number", [] (ClickOptions& o) { o.songLevel = std::nan (""); }, nullptr, &map,
          "The levels of the click track are from 0 to 1." },
        { "a negative level", [] (ClickOptions& o) { o.markerLevel = -0.1; }, nullptr, &map, "The levels of the click track are from 0 to 1." },
        { "the song without audio", [] (ClickOptions& o) { o.withSong = true; }, nullptr, &map, no_audio },
        { "the song without its samples", [] (ClickOptions& o) { o.withSong = true; }, empty, &map, no_audio },
        { "the song at 7999 Hz", [] (ClickOptions& o) { o.withSong = true; }, slow, &map,
          "The sample rate 7999 Hz is not one an audio file is written at." },
        { "a song of nine channels", [] (ClickOptions& o) { o.withSong = true; }, nine, &map, "The song has more than eight channels." },
        { "a rate of 400 kHz", [] (ClickOptions& o) { o.sampleRate = 400000; }, nullptr, &map,
          "The sample rate 400000 Hz is not one an audio file is written at." },
        { "no length", [] (ClickOptions&) {}, nullptr, &no_length, "The song has no length, so there is nothing to write." },
    };
    for (const auto& c : cases)
    {
        ClickOptions options;
        c.change (options);
        // Planning alone already refuses, so a caller learns of the problem before a sink is
        // involved.
        EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { (void) velmora::plan_click_track (*c.map, options, c.audio); }), c.message)
            << c.name;
    }
}

TEST (ClickTrack, ASixChannelSongGivesSixChannelsWithTheClickInEach)
{
    // Each channel holds its own constant, 0.01 times its number, so a swapped or repeated channel
    // would show. 800 frames of 6 channels are 4800 samples.
    const auto audio = make_audio (8000, 6, 800, [] (std::uint64_t, std::uint32_t c) { return 0.01f * static_cast<float> (c); });
    const auto map = build_map ({ { 1 } }, 0.0, 0.05, 0.1);
    // The options keep their default rate, yet the file is expected at 8000 Hz: with the song in
    // it, the track takes the song's rate and channel count.
    ClickOptions options;
    options.withSong = true;
    options.songLevel = 1.0;
    MemorySink sink;
    (void) velmora::write_click_track (map, options, audio, sink, {}, nullptr);
    EXPECT_EQ (sink.format.channels, 6u);
    EXPECT_EQ (sink.format.sample_rate_hz, 8000u);
    ASSERT_EQ (sink.samples.size(), 4800u);
    // Frame 1 is compared, so the samples of the six channels start at index 6, and the click
    // sample must have index 1 too.
    const float click = velmora::make_sine_click (2000.0, 8000.0)[1];
    for (std::uint32_t c = 0; c < 6; ++c)
        EXPECT_FLOAT_EQ (sink.samples[6 + c], click + 0.01f * static_cast<float> (c)) << "channel " << c;
}

TEST (ClickTrack, ReportsProgressAndStopsWhenCancelled)
{
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 2.0);
    std::vector<double> fractions;
    MemorySink sink;
    (void) velmora::write_click_track (map, {}, nullptr, sink, [&] (double p) { fractions.push_back (p); }, nullptr);
    ASSERT_FALSE (fractions.empty());
    // At the default 48000 Hz the 2 s song has 96000 frames. The first report follows a block of
    // 16384 frames and counts it at a quarter, which gives about 0.043.
    EXPECT_DOUBLE_EQ (fractions.front(), 0.25 * 16384.0 / 96000.0);
    EXPECT_DOUBLE_EQ (fractions.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));

    std::atomic<bool> cancel { false };
    MemorySink cancelled;
    // The flag is raised from the progress callback, once more than half is reported, so the
    // writing is already under way when it has to stop.
    EXPECT_THROW ((void) velmora::write_click_track (map, {}, nullptr, cancelled, [&] (double p) { cancel = p > 0.5; }, &cancel),
                  velmora::ExportCancelled);
    EXPECT_FALSE (cancelled.finished);
}

/** A statistic from "sox FILE -n trim START LENGTH stat". */
double sox_stat (const std::filesystem::path& file, double start, double length, const std::string& label)
{
    // The quotes keep a path with blanks in one piece. The label goes into the pattern below as it
    // is, so it may hold a regular expression, as the one for the frequency does.
    const std::string out = velmora::test::command_output (std::string (VELMORA_SOX) + " '" + file.string() + "' -n trim "
                                                           + std::to_string (start) + " " + std::to_string (length) + " stat");
    std::smatch match;
    // NaN stands for a missing statistic and fails both EXPECT_NEAR and EXPECT_EQ, so output that
    // cannot be read never passes for a measured value.
    if (! std::regex_search (out, match, std::regex (label + ":\\s+(-?[0-9.]+)")))
        return std::nan ("");
    return std::stod (match[1]);
}

TEST (ClickTrack, SoxReadsTheWrittenFile)
{
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "click.wav";
    // 4/4 at 120 bpm from 0 s: a downbeat every 2 s, beats between; 4 s of song.
    const auto map = build_map ({ { 4 }, { 4 } }, 0.0, 0.5, 4.0);
    ClickOptions options;
    options.bits = 24;
    options.markers = false;
    {
        // The inner block ends the sink's life after the commit, so the file is no longer held by
        // it when sox opens it.
        velmora::WavFileSink sink (path);
        (void) velmora::write_click_track (map, options, nullptr, sink, {}, nullptr);
        sink.commit();
    }
    const std::string soxi = std::string (VELMORA_SOXI) + " ";
    EXPECT_EQ (velmora::test::command_output (soxi + "-r '" + path.string() + "'"), "48000\n");
    EXPECT_EQ (velmora::test::command_output (soxi + "-c '" + path.string() + "'"), "1\n");
    EXPECT_EQ (velmora::test::command_output (soxi + "-b '" + path.string() + "'"), "24\n");
    // 4 s at 48000 Hz are 192000 samples.
    EXPECT_EQ (velmora::test::command_output (soxi + "-s '" + path.string() + "'"), "192000\n");

    struct Click { double at; double peak; double hz; };
    // A beat is expected at 0.8 of a downbeat's peak, so 0.392 against 0.49. The rows take both
    // kinds of click early and late in the file, so a drift in time would show.
    const Click clicks[] = { { 0.0, 0.49, 2000 }, { 0.5, 0.8 * 0.49, 1000 }, { 2.0, 0.49, 2000 }, { 3.5, 0.8 * 0.49, 1000 } };
    for (const auto& c : clicks)
    {
        EXPECT_NEAR (sox_stat (path, c.at, 0.025, "Maximum amplitude"), c.peak, 0.02) << "click at " << c.at;
        // The frequency sox gives is a rough estimate, so 5 percent is allowed: 100 Hz at 2000 Hz,
        // far less than the distance to the other click.
        EXPECT_NEAR (sox_stat (path, c.at, 0.025, "Rough\\s+frequency"), c.hz, c.hz * 0.05) << "click at " << c.at;
    }
    // The window runs from 0.03 s to 0.49 s, after the first click and just before the beat at 0.5
    // s. Without the song these samples must be exactly 0.
    EXPECT_EQ (sox_stat (path, 0.03, 0.46, "Maximum amplitude"), 0.0) << "silence between clicks";
}

} // namespace
