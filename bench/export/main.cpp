// The audio exports and the plan on one core, against a sink that throws the samples away:
// one hour of mono 48 kHz LTC, ten minutes of a stereo 48 kHz click track with the song mixed
// in, and the plan of an export of all eight kinds of a ten-minute map. Aims: LTC under 3 s,
// the click track under 1.5 s, the plan under 50 ms.

#include "bench/support/export_map.h"
#include "core/export/click_track.h"
#include "core/export/export_plan.h"
#include "core/export/ltc_track.h"
#include "core/song/playback_audio.h"
#include "tests/support/map_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace
{

/** Counts what it is given and keeps nothing. */
class DiscardingSink final : public velmora::WavSink
{
public:
    std::uint64_t frames = 0;
    std::uint16_t channels = 1;

    void begin (const velmora::WavFormat& format, std::uint64_t) override { channels = format.channels; }
    std::uint64_t write (std::span<const float> samples) override
    {
        frames += samples.size() / channels;
        return samples.size() / channels;
    }
    void finish() override {}
};

double seconds_of (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<const velmora::PlaybackAudio> stereo_song (double song_seconds)
{
    auto audio = std::make_shared<velmora::PlaybackAudio>();
    audio->sampleRate = 48000;
    audio->channels = 2;
    audio->frames = static_cast<std::uint64_t> (song_seconds * 48000.0);
    audio->samples.resize (audio->frames * 2);
    std::mt19937 random (20261226);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (float& x : audio->samples)
        x = noise (random);
    return audio;
}

} // namespace

int main()
{
    const auto hour = velmora::bench::export_map (3600.0);
    velmora::LtcOptions ltc;
    ltc.timecode = { 4, 3600.0, velmora::timecode_rounding_nearest };
    DiscardingSink ltc_sink;
    const double ltc_seconds = seconds_of ([&] { velmora::write_ltc (hour, ltc, nullptr, ltc_sink, {}, nullptr); });
    std::printf ("LTC, 1 hour mono 48 kHz at 30 fps: %.3f s (aim under 3 s), %llu frames\n", ltc_seconds,
                 static_cast<unsigned long long> (ltc_sink.frames));

    auto ten = velmora::bench::export_map (600.0);
    // A kick on every beat, so that the plan renders a hits file too.
    std::vector<double> kicks;
    for (const auto& beat : *ten.beats)
        kicks.push_back (beat.t);
    ten.lanes = std::make_shared<const velmora::Lanes> (velmora::test::hit_lanes ({ { "kick", kicks } }));
    const auto song = stereo_song (600.0);
    velmora::ClickOptions click;
    click.withSong = true;
    DiscardingSink click_sink;
    const double click_seconds = seconds_of ([&] { (void) velmora::write_click_track (ten, click, song, click_sink, {}, nullptr); });
    std::printf ("Click track, 10 minutes stereo 48 kHz with the song: %.3f s (aim under 1.5 s), %llu frames\n", click_seconds,
                 static_cast<unsigned long long> (click_sink.frames));

    velmora::ExportSettings settings;
    settings.folder = "/tmp";
    settings.nameStart = "velmora-bench-export";
    settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = true;
    settings.clickWithSong = true;
    double plan_seconds = 0.0;
    std::size_t planned = 0;
    std::size_t noted = 0;
    for (const int format : { velmora::markers_format_reaper, velmora::markers_format_cue_list, velmora::markers_format_magicq })
    {
        settings.markersFormat = format;
        velmora::ExportPlan plan;
        plan_seconds += seconds_of ([&] { plan = velmora::plan_export (ten, settings, song); });
        planned += plan.files.size();
        noted += static_cast<std::size_t> (std::count_if (plan.files.begin(), plan.files.end(), [] (const auto& f) { return ! f.note.empty(); }));
        settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = false;
    }
    std::printf ("Plans of all eight kinds (three exports, %zu files, %zu with a note) of a 10-minute map: %.3f ms (aim under 50 ms)\n",
                 planned, noted, plan_seconds * 1000.0);
    return 0;
}
