#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora
{

/** A song decoded into memory. */
struct PcmAudio
{
    /** Interleaved samples: frame 0 channel 0, frame 0 channel 1, ..., frame 1 channel 0, ...
        Integer PCM is scaled by 2^-31, other integer encodings by 2^-15; float data is as stored. */
    std::vector<double> samples;
    /** Channel count reported by the decoder. */
    std::uint32_t channels = 0;
    /** Samples per second per channel, as reported by the decoder. */
    std::uint32_t sampleRate = 0;
    /** samples.size() / channels. */
    std::uint64_t frames = 0;
    /** The library that decoded the audio and its version, such as "libsndfile-1.2.0". */
    std::string decoder;
    /** Frames the decoding dropped at the start of the stream: 0 except for MP3, where it is the
        decoder delay. */
    std::int64_t decoderOffsetSamples = 0;
    /** False only for an MP3 that declared no decoder delay, so that 529 frames were assumed. */
    bool timingVerified = true;
};

/** An audio file that cannot be read. The text is one sentence beginning with the file's name. */
class AudioError : public std::runtime_error
{
public:
    explicit AudioError (const std::string& sentence) : std::runtime_error (sentence) {}
};

} // namespace velmora
