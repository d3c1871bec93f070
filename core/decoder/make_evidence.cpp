#include "core/decoder/make_evidence.h"

#include "core/decoder/decode_error.h"
#include "core/decoder/evidence_codes.h"

namespace velmora
{

namespace
{
    ScaledBytes scaled_bytes (ScaledEnvelope envelope)
    {
        ScaledBytes scaled;
        scaled.scale = envelope.scale;
        scaled.data.bytes = std::move (envelope.codes);
        return scaled;
    }
} // namespace

Evidence make_evidence (const CachedAnalysis& analysis, std::int64_t dominant_meter, double zLo, double zHi)
{
    if (analysis.onset.empty() || analysis.onsetLow.empty())
        throw DecodeError ("E_IO", "The analysis has an empty onset envelope, so it cannot be decoded. Run the analysis again.");
    // Every stage reads the downbeat codes frame for frame beside the beat codes, so arrays of
    // two lengths (never written by the helper) would be read past their end.
    if (analysis.beatLogits.size() != analysis.downbeatLogits.size())
        throw DecodeError ("E_IO", "The analysis has beat and downbeat arrays of different lengths, so it cannot be decoded. "
                                   "Run the analysis again.");
    // The map stores both envelopes against one count ("n"), so a low band of another length
    // would decode into a map that could not be saved.
    if (analysis.onset.size() != analysis.onsetLow.size())
        throw DecodeError ("E_IO", "The analysis has full-band and low-band onset envelopes of different lengths, so it "
                                   "cannot be decoded. Run the analysis again.");

    auto full = scale_envelope (analysis.onset);
    auto low = scale_envelope (analysis.onsetLow);

    Evidence evidence;
    evidence.fps = 50.0;
    evidence.nFrames = static_cast<std::int64_t> (analysis.beatLogits.size());
    evidence.logitRange = { zLo, zHi };
    evidence.beat.bytes = quantise_logits (analysis.beatLogits, zLo, zHi);
    evidence.downbeat.bytes = quantise_logits (analysis.downbeatLogits, zLo, zHi);
    evidence.onset.hop = 64;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = static_cast<std::int64_t> (analysis.onset.size());
    evidence.onset.full = scaled_bytes (std::move (full));
    evidence.onset.low = scaled_bytes (std::move (low));
    evidence.dominantMeter = dominant_meter;
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    return evidence;
}

} // namespace velmora
