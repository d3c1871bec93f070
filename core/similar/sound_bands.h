#pragma once

// The sound bands that find similar by sound compares: the 32 mel-band energies per frame, 50
// frames a second, that the analysis helper leaves in every analysis folder as mel_bands.npy.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmora
{

/** The contents of a band file. */
struct SoundBands
{
    std::int64_t frames = 0;   ///< the file's first dimension
    std::int64_t bands = 0;    ///< values per frame; 32 from the file
    double rate = 0.0;         ///< frames per second; 50 from the file
    std::vector<float> values; ///< frames x bands, frame after frame (frame i, band b at i x bands + b)
};

/** Reads a band file: a two-dimensional array of 32 columns, half-precision values widened to
    floats, anything else read as 32-bit floats.
    @throws std::runtime_error "The file of the sound's bands does not hold rows of 32 values."
            for another shape, "The file of the sound's bands holds values that are not numbers."
            when a value is NaN or infinite (every row would normalise to zeros and the search
            would look without seeing), and the .npy reader's errors as they stand. */
[[nodiscard]] SoundBands read_sound_bands (const std::filesystem::path& path);

} // namespace velmora
