#pragma once

// The two result folders of an analysis: the features set (model evidence, onsets, mel bands,
// drum-hit lanes) and the vocals set (the singing curve), each closed by its manifest.

#include "core/lanes/lane_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm_worker
{

/** What the features set is written from. Fields named like manifest members carry their value. */
struct FeatureSet
{
    std::uint32_t sampleRate = 0;                 // the audio file's own rate, Hz
    std::uint32_t channels = 0;
    double durationSec = 0.0;                     // frames / sampleRate
    std::string decoder;
    std::int64_t decoderOffsetSamples = 0;
    bool timingVerified = true;
    std::string resampler;
    std::uint32_t views = 1;
    std::vector<float> beat_logits;               // one value a frame, 50 frames a second
    std::vector<float> downbeat_logits;
    std::vector<float> onset;                     // one value per 64 samples at 22050 Hz
    std::vector<float> onset_low;
    std::vector<double> lane_flux;                // only used to make the lanes; not written
    std::optional<velmora::LaneSet> lanes;        // written as lanes.json when present
    std::uint64_t mel_rows = 0;                   // one row a spectrogram frame
    std::uint64_t mel_columns = 32;
    std::vector<float> mel_bands;                 // mel_rows x mel_columns, rows in order
};

/** What the vocals set is written from. */
struct VocalsSet
{
    std::vector<float> singing;                   // one value a frame, 100 frames a second
    double durationSec = 0.0;                     // the audio's frames / its own sample rate
    std::string resampler;
};

/** Writes beat_logits.npy, downbeat_logits.npy (float16), onset.npy, onset_low.npy (float32),
    mel_bands.npy (float16, rows x 32), lanes.json when the set has lanes, and last manifest.json,
    into `folder`, which must exist. Files written before a failure stay.
    @throws velmora::FileError from the writers, std::runtime_error for a mel shape that does not
            match its values, std::invalid_argument for a views count other than 1 or 3. */
void write_features_set (const std::filesystem::path& folder, const FeatureSet& features,
                         std::string_view model_sha256, std::string_view analysis_key,
                         std::string_view file_sha, std::string_view pcm_sha);

/** Writes singing.npy (float32) and then manifest.json into `folder`, which must exist.
    @throws velmora::FileError from the writers. */
void write_vocals_set (const std::filesystem::path& folder, const VocalsSet& vocals,
                       std::string_view model_sha256, std::string_view vocals_key,
                       std::string_view file_sha, std::string_view pcm_sha);

} // namespace vm_worker
