#pragma once

// A compact description of a song's sound, ten frames a second, from which section detection
// finds where the song changes and how loud each part is. Computed once per open from the
// playback audio and shared as a pointer to a constant record.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Frame t is centred on sample t x hop and lies at t / rate seconds. Values are computed in
    double precision and stored as floats. */
struct StructureFeatures
{
    double rate = 10.0;            ///< frames per second: sample rate / hop; 10 without frames
    std::uint64_t frames = 0;      ///< F
    std::vector<float> mfcc;       ///< F x 12: cepstral coefficients 1 to 12, frame after frame
    std::vector<float> chroma;     ///< F x 12: share of the frame's power in pitch class C ... B
    std::vector<float> loudness;   ///< F: mean of the frame's 128 log-mel values
    std::vector<float> brightness; ///< F: centre of the log-mel values on the band axis, 0 to 1
};

/** The features of interleaved samples with the given channel count and sample rate. Audio
    without a whole sample frame gives rate 10, no frames and empty lists.
    @throws std::invalid_argument "structure_features: the audio has no channels or no sample
            rate." when channels is not above 0 or the rate is not a finite number above 0 (or
            above the 32-bit rates that decoded audio carries); with unmeasured_rate_sentence for a
            rate outside 1 kHz to 768 kHz, which a file may declare but whose buffers would be
            sized from a made-up number. */
[[nodiscard]] StructureFeatures structure_features (std::span<const float> samples, int channels,
                                                    double sample_rate_hz);

} // namespace velmora
