#pragma once

// Test songs for the processor: a map of 4/4 bars with its song view and, when asked, a sine
// tone as the decoded audio, and the measured sound that section detection listens to.

#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "core/structure/structure_features.h"
#include "tests/support/map_builder.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace velmora::test
{

/** A stereo sine of 440 Hz at amplitude 0.5. */
inline std::shared_ptr<const PlaybackAudio> sine_audio (double seconds, std::uint32_t rate = 48000)
{
    auto audio = std::make_shared<PlaybackAudio>();
    audio->sampleRate = rate;
    audio->channels = 2;
    audio->frames = static_cast<std::uint64_t> (seconds * rate);
    audio->samples.resize (audio->frames * 2);
    for (std::uint64_t i = 0; i < audio->frames; ++i)
    {
        const auto value = static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * 440.0 * static_cast<double> (i) / rate));
        audio->samples[2 * i] = value;
        audio->samples[2 * i + 1] = value;
    }
    return audio;
}

/** A song of map alone, as an open of the map without its audio delivers it: its view names
    the audio "song.wav". */
inline std::shared_ptr<LoadedSong> song_of (BeatMap map)
{
    auto song = std::make_shared<LoadedSong>();
    song->map = std::make_shared<const BeatMap> (std::move (map));
    song->view = make_song_view (song->map, "song.wav", "");
    return song;
}

/** A song of the given bars, beats every half second from first_beat, with cues at the given
    times (in that order) and the audio when given. */
inline std::shared_ptr<const LoadedSong> make_song (const std::vector<BarSpec>& bars, double first_beat,
                                                    std::shared_ptr<const PlaybackAudio> audio = nullptr,
                                                    const std::vector<double>& cue_times = {})
{
    auto map = build_map (bars, first_beat, 0.5);
    std::int64_t id = 1;
    for (const double t : cue_times)
    {
        Cue cue;
        cue.id = id++;
        cue.t = t;
        cue.name = "Cue";
        cue.kind = "marker";
        map.cues.push_back (cue);
    }
    auto song = song_of (std::move (map));
    song->audio = std::move (audio);
    song->hasAudio = song->audio != nullptr;
    return song;
}

/** Features at 10 frames a second of one sound, or of a quiet sound that turns loud and
    bright at changeAt seconds. */
inline std::shared_ptr<const StructureFeatures> sound_features (double seconds, double changeAt = -1.0)
{
    auto features = std::make_shared<StructureFeatures>();
    features->frames = static_cast<std::uint64_t> (seconds * 10.0);
    for (std::uint64_t i = 0; i < features->frames; ++i)
    {
        const bool changed = changeAt >= 0.0 && static_cast<double> (i) / 10.0 >= changeAt;
        for (int k = 0; k < 12; ++k)
        {
            features->mfcc.push_back (changed ? (k % 2 == 0 ? 3.0f : -3.0f) : 0.2f * static_cast<float> (k));
            features->chroma.push_back (changed ? (k == 7 ? 0.9f : 0.01f) : (k == 0 ? 0.9f : 0.01f));
        }
        features->loudness.push_back (changed ? -5.0f : -40.0f);
        features->brightness.push_back (changed ? 0.8f : 0.2f);
    }
    return features;
}

} // namespace velmora::test
