#pragma once

// Test support for the audio exports: a sink that keeps what it is given, song audio made from
// a function, and the output of a command line.

#include "core/beatmap/cue.h"
#include "core/export/wav_file_sink.h"
#include "core/song/playback_audio.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test
{

/** A marker named "M" and its id unless a name is given. */
inline Cue make_marker (std::int64_t id, double t, std::string name = "", std::string note = "")
{
    Cue cue;
    cue.id = id;
    cue.t = t;
    cue.name = name.empty() ? "M" + std::to_string (id) : std::move (name);
    cue.set_note (note);
    return cue;
}

/** Keeps the format, the frame count and every sample written. */
class MemorySink final : public WavSink
{
public:
    WavFormat format;
    std::uint64_t frames = 0;
    std::vector<float> samples;
    bool finished = false;

    void begin (const WavFormat& f, std::uint64_t n) override
    {
        format = f;
        frames = n;
    }
    std::uint64_t write (std::span<const float> block) override
    {
        samples.insert (samples.end(), block.begin(), block.end());
        return block.size() / format.channels;
    }
    void finish() override { finished = true; }
};

/** Interleaved audio whose sample (frame, channel) is value(frame, channel). */
inline std::shared_ptr<const PlaybackAudio> make_audio (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames,
                                                        const std::function<float (std::uint64_t, std::uint32_t)>& value)
{
    auto audio = std::make_shared<PlaybackAudio>();
    audio->sampleRate = rate;
    audio->channels = channels;
    audio->frames = frames;
    audio->samples.reserve (frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            audio->samples.push_back (value (f, c));
    return audio;
}

/** The standard output of a shell command line; throws when it cannot be run. */
inline std::string command_output (const std::string& command)
{
    FILE* pipe = ::popen ((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error ("cannot run " + command);
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread (buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append (buffer, got);
    ::pclose (pipe);
    return out;
}

} // namespace velmora::test
