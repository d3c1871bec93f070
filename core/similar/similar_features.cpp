/*
 * Turns a song into the matrix that a similarity search runs on, from onset envelopes and drum
 * hits or from measured sound bands. Each builder first rejects input it cannot use by throwing
 * SimilarError, then sets the rate and frame count, and then appends its rows through add_row.
 * Rows are normalised before they are appended, so loud and quiet sources count on a common scale.
 * The builder also sets centre_rows, which decides how the search removes means.
 */
#include "core/similar/similar_features.h"

#include "core/beatmap/beat_map.h"
#include "core/similar/feature_rows.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr const char* lane_rows[] = { "kick", "snare", "hihat", "bass" };
    constexpr double smoothing_frames = 2.0;
    constexpr double lane_weight = 0.4;

    // Both envelopes must hold exactly n bytes, because rhythm_features derives one frame count
    // from n and pools both with it.
    bool usable_onsets (const Evidence* evidence)
    {
        if (evidence == nullptr)
            return false;
        const OnsetEvidence& onset = evidence->onset;
        const auto n = static_cast<std::uint64_t> (onset.n);
        return onset.n > 0 && onset.hop > 0 && onset.sampleRate > 0 && onset.full.data.bytes.size() == n
               && onset.low.data.bytes.size() == n;
    }

    /** The strongest hit on each of frames frames; a hit whose frame falls outside is left out.
        The frame is judged as a double, so a time of any size or NaN never converts. */
    std::vector<double> lane_row (const LaneHits& lane, double rate, std::uint64_t frames)
    {
        std::vector<double> row (frames, 0.0);
        // Only hits that have both a time and a strength are used.
        const std::size_t count = std::min (lane.t.size(), lane.strength.size());
        for (std::size_t j = 0; j < count; ++j)
        {
            // At 12.5 frames a second, a hit at 1 s gives 12.5 and rounds to frame 13.
            const double f = std::round (lane.t[j] * rate);
            if (! (f >= 0.0 && f < static_cast<double> (frames)))
                continue;
            double& value = row[static_cast<std::size_t> (f)];
            value = std::max (value, lane.strength[j]);
        }
        return row;
    }
} // namespace

const char* similar_mode_name (SimilarMode mode) noexcept
{
    return mode == SimilarMode::sound ? "sound" : "rhythm";
}

// The length is not checked here: row must hold frames values, or the later rows no longer start
// at r x frames.
void SimilarFeatures::add_row (std::string name, std::span<const double> row)
{
    names.push_back (std::move (name));
    values.insert (values.end(), row.begin(), row.end());
}

SimilarFeatures rhythm_features (const BeatMap& map)
{
    const Evidence* evidence = map.evidence.get();
    if (! usable_onsets (evidence))
        throw SimilarError ("This beat map has no transient envelopes, so its rhythm cannot be compared. Open the song's "
                            "audio file to analyse it again.");
    const OnsetEvidence& onset = evidence->onset;

    SimilarFeatures features;
    features.mode = SimilarMode::rhythm;
    features.centre_rows = true;
    // Four envelope frames make one feature frame, so 100 envelope frames a second become 25.
    features.rate = static_cast<double> (onset.sampleRate) / (4.0 * static_cast<double> (onset.hop));
    // Rounds up so that a partial group keeps its frame: n = 10 gives 3, the last pooled from two
    // bytes.
    features.frames = (static_cast<std::uint64_t> (onset.n) + 3) / 4;

    std::vector<std::pair<std::string, std::vector<double>>> rows;
    rows.emplace_back ("onset", pool_envelope (onset.full.data.bytes, features.frames));
    rows.emplace_back ("onset low", pool_envelope (onset.low.data.bytes, features.frames));
    if (map.lanes != nullptr && map.lanes->paramsId.has_value())
        for (const char* name : lane_rows)
            if (const LaneHits* lane = map.lanes->find (name))
                rows.emplace_back (name, lane_row (*lane, features.rate, features.frames));

    // The weight has to come after normalising, which would cancel it. The two onset rows are put
    // in first, so index 2 and above are lanes.
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        auto& [name, row] = rows[i];
        gaussian_smooth (row, smoothing_frames);
        normalise_features (row);
        if (i >= 2)
            for (double& v : row)
                v *= lane_weight;
        features.add_row (std::move (name), row);
    }
    return features;
}

SimilarFeatures sound_features (const SoundBands& bands)
{
    // The signs are tested first, so the divisions have a positive divisor. Quotient and remainder
    // replace a product that could overflow: for 3 frames of 4 bands, 12 values pass, and 13 leave
    // a remainder of 1.
    if (bands.frames <= 0 || bands.bands <= 0 || ! (bands.rate > 0.0)
        || bands.values.size() / static_cast<std::uint64_t> (bands.bands) != static_cast<std::uint64_t> (bands.frames)
        || bands.values.size() % static_cast<std::uint64_t> (bands.bands) != 0)
        throw SimilarError ("The sound of this song has not been measured, so it cannot be compared as a whole.");

    SimilarFeatures features;
    features.mode = SimilarMode::sound;
    features.centre_rows = false;
    features.rate = bands.rate;
    features.frames = static_cast<std::uint64_t> (bands.frames);

    const auto width = static_cast<std::size_t> (bands.bands);
    std::vector<double> row (features.frames);
    for (std::size_t b = 0; b < width; ++b)
    {
        // The input is stored frame by frame and the matrix band by band, so this picks out one
        // column: with 32 bands, frame 3 of b = 1 is at 3 * 32 + 1 = 97.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<double> (bands.values[i * width + b]);
        normalise_features (row);
        features.add_row ("band " + std::to_string (b + 1), row);
    }
    return features;
}

} // namespace velmora
