#pragma once

// The feature matrices that find similar compares a song with itself through: by rhythm from
// the beat map's onset envelopes and drum lanes, by sound from the analysis's sound bands.
// Every row is brought to mean 0 and deviation 1 over the whole song. Built once per mode and
// loaded song, then shared read-only by every search.

#include "core/similar/sound_bands.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The two ways of comparing. */
enum class SimilarMode : std::int32_t
{
    rhythm = 0,
    sound = 1,
};

/** "sound" for SimilarMode::sound, "rhythm" for every other value: the settings' words. */
[[nodiscard]] const char* similar_mode_name (SimilarMode mode) noexcept;

/** A feature matrix: one row per name, frames values per row. */
struct SimilarFeatures
{
    SimilarMode mode = SimilarMode::rhythm;
    double rate = 0.0;              ///< feature frames per second
    std::uint64_t frames = 0;       ///< F, values per row
    std::vector<std::string> names; ///< one per row; R rows
    std::vector<double> values;     ///< R x F, row after row (row r, frame i at r x F + i)
    bool centre_rows = false;       ///< the search centres each row on its own mean, else on one mean of all

    /** Appends a row; the builders call it once per row, in row order. */
    void add_row (std::string name, std::span<const double> row);
};

/** The failure of a feature builder, one sentence for the user. */
class SimilarError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** The rhythm features of a map, 12.5 frames a second for the analysis's onsets: the rows
    "onset" and "onset low" (each feature frame the loudest of four envelope frames, smoothed at
    sigma 2 frames, normalised), then "kick", "snare", "hihat", "bass" for each of those lanes the
    map has (the strongest hit on each frame, smoothed and normalised, weighted 0.4).
    @throws SimilarError "This beat map has no transient envelopes, so its rhythm cannot be
            compared. Open the song's audio file to analyse it again." when the map has no
            evidence, or its envelopes are empty, of another length than n, or come without a hop
            or sample rate above 0. */
[[nodiscard]] SimilarFeatures rhythm_features (const BeatMap& map);

/** The sound features: one normalised row per band, "band 1" to "band 32", at the bands' rate.
    @throws SimilarError "The sound of this song has not been measured, so it cannot be compared
            as a whole." for bands without frames or columns, with another number of values than
            frames x bands, or a rate not above 0. */
[[nodiscard]] SimilarFeatures sound_features (const SoundBands& bands);

} // namespace velmora
