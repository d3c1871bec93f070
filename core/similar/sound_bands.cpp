/*
 * Loads a file of band energies and refuses one with too many rows, another shape or values that
 * are not finite, so a search gets a full table of real numbers.
 */
#include "core/similar/sound_bands.h"

#include "core/beatmap/evidence.h"
#include "core/npy/npy_array.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velmora
{

namespace
{
    constexpr std::uint64_t band_count = 32;
    constexpr double band_rate = 50.0;
} // namespace

SoundBands read_sound_bands (const std::filesystem::path& path)
{
    // No more rows than the longest song a map admits has, refused from the header.
    const auto most_rows = static_cast<std::uint64_t> (std::ceil (evidence_longest_song_seconds * band_rate)) + 4;
    // The limit is a count of values, not rows, hence the factor of 32.
    const NpyArray array = read_npy (path, most_rows * band_count);
    // The number of dimensions is tested first, since shape[1] exists only when there are two.
    if (array.shape.size() != 2 || array.shape[1] != band_count)
        throw std::runtime_error ("The file of the sound's bands does not hold rows of " + std::to_string (band_count)
                                  + " values.");

    SoundBands bands;
    bands.frames = static_cast<std::int64_t> (array.shape[0]);
    bands.bands = static_cast<std::int64_t> (band_count);
    bands.rate = band_rate;
    bands.values = array.descr == "<f2" ? array.float16_values() : array.float32_values();
    // Runs on the widened floats, where an infinity or NaN from half precision is still one.
    if (! std::all_of (bands.values.begin(), bands.values.end(), [] (float v) { return std::isfinite (v); }))
        throw std::runtime_error ("The file of the sound's bands holds values that are not numbers.");
    return bands;
}

} // namespace velmora
