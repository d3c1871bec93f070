#pragma once

// The plain records the analysis front end hands between its steps: the mel spectrogram the
// beat model reads, the sound bands of the find-similar search, the onset curves the bar
// decoder reads and the drum-hit lane envelopes. Frame rates are those of the 22050 Hz signal:
// hop 441 (50 frames a second) for the spectrogram, 64 for the onset curves, 256 for the lanes.

#include <cstdint>
#include <vector>

namespace velmora
{

/** The 128-band log-mel spectrogram, 50 frames a second. */
struct MelSpectrogram
{
    /** Number of frames. */
    std::uint64_t frames = 0;
    /** frames x 128 values, frame after frame; within a frame band 0 (lowest) to band 127. */
    std::vector<float> values;
};

/** The 32 sound bands of a spectrogram: each the mean of four neighbouring mel bands. */
struct MelBands
{
    /** The spectrogram's frame count. */
    std::uint64_t rows = 0;
    /** Always 32. */
    std::uint64_t columns = 32;
    /** Frames a second, always 50.0. */
    double rate = 50.0;
    /** rows x 32 values, row after row. */
    std::vector<float> values;
};

/** The song's level gain: the factor that brings its energy-weighted RMS level to 0.19. */
struct LevelGain
{
    /** The factor; ignored unless known. */
    double gain = 0.0;
    /** Whether a gain was computed. */
    bool known = false;
};

/** The onset curves at hop 64: frame t is centred on input sample 64 t, and there are
    n / 64 + 1 frames for n input samples. */
struct OnsetFeatures
{
    /** Spectral flux over 30..11000 Hz. */
    std::vector<float> onset;
    /** Spectral flux over 30..200 Hz. */
    std::vector<float> onsetLow;
    /** Flux of the gain-scaled spectrum over 30..11000 Hz; empty unless a known gain was given. */
    std::vector<double> laneFlux;
};

/** The eight drum-hit lane envelopes at hop 256, each n / 256 + 1 values for n input samples. */
struct LaneBands
{
    std::vector<double> kickBand;   ///< percussive flux, 30..120 Hz
    std::vector<double> snareBody;  ///< percussive flux, 150..250 Hz
    std::vector<double> snareCrack; ///< percussive flux, 2000..5000 Hz
    std::vector<double> hihatBand;  ///< percussive flux, 6000..11025 Hz
    std::vector<double> bassBand;   ///< harmonic flux, 30..200 Hz
    std::vector<double> fullBand;   ///< flux of the whole spectrum, 30..11000 Hz
    std::vector<double> midBand;    ///< flux of the whole spectrum, 200..6000 Hz
    std::vector<double> snare;      ///< body and crack combined
};

/** Spectra of a range of frames at hop 256, 513 bins a frame, frame after frame. */
struct SpectraBlock
{
    /** The gain-scaled magnitude spectrum M. */
    std::vector<float> magnitudes;
    /** Its percussive part P. */
    std::vector<float> percussive;
    /** Its harmonic part R = M - P. */
    std::vector<float> harmonic;
};

} // namespace velmora
