/*
 * Checks how a cached analysis becomes the evidence a decode starts from: logits and envelopes are
 * coded to bytes, and counts, rates and starting meters are filled in. The tests share one small
 * analysis and change it where they need to. Input whose arrays do not fit together must be
 * refused with an exact message and code, while silence and a lack of beat frames are accepted.
 */
#include "core/decoder/make_evidence.h"

#include "core/decoder/decode_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Codes = std::vector<std::uint8_t>;

// Three logit frames but two onset points, so a count taken from the wrong array shows up. The
// values reach the ends of the range, its middle and beyond it.
velmora::CachedAnalysis small_analysis()
{
    velmora::CachedAnalysis analysis;
    analysis.beatLogits = { -8.0f, 0.0f, 8.5f };
    analysis.downbeatLogits = { -100.0f, 8.0f, 0.0f };
    analysis.onset = { 0.0f, 4.0f };
    analysis.onsetLow = { 2.0f, 0.0f };
    return analysis;
}

TEST (MakeEvidence, CodesEveryArrayAndSetsTheStartingMeters)
{
    const auto evidence = velmora::make_evidence (small_analysis(), 4, -8.0, 8.0);
    EXPECT_EQ (evidence.fps, 50.0);
    EXPECT_EQ (evidence.nFrames, 3);
    EXPECT_EQ (evidence.logitRange, (std::vector<double> { -8.0, 8.0 }));
    EXPECT_EQ (evidence.beat.bytes, (Codes { 0, 128, 255 }));
    EXPECT_FALSE (evidence.beat.text);
    EXPECT_EQ (evidence.downbeat.bytes, (Codes { 0, 255, 128 }));
    EXPECT_EQ (evidence.onset.hop, 64);
    EXPECT_EQ (evidence.onset.sampleRate, 22050);
    EXPECT_EQ (evidence.onset.n, 2);
    // The two points are 0 and 4, so the percentile lies 0.999 of the way up, at 3.996. The peak
    // is above that and is coded 255. The low band holds its peak first, which would reveal
    // swapped envelopes.
    EXPECT_EQ (evidence.onset.full.scale, 4.0 * 0.999);
    EXPECT_EQ (evidence.onset.full.data.bytes, (Codes { 0, 255 }));
    EXPECT_EQ (evidence.onset.low.scale, 2.0 * 0.999);
    EXPECT_EQ (evidence.onset.low.data.bytes, (Codes { 255, 0 }));
    EXPECT_TRUE (evidence.novelty.t.empty());
    EXPECT_EQ (evidence.dominantMeter, 4);
    EXPECT_EQ (evidence.meterSet, (std::vector<std::int64_t> { 2, 3, 4, 5, 6, 7 }));

    // The caller's meter and range are the ones written.
    const auto other = velmora::make_evidence (small_analysis(), 3, -4.0, 4.0);
    EXPECT_EQ (other.dominantMeter, 3);
    EXPECT_EQ (other.logitRange, (std::vector<double> { -4.0, 4.0 }));
    // The codes are the same on the narrower range: -8 and 8.5 are clipped to its ends, and 0
    // gives 4 x 255 / 8 = 127.5, which goes to 128 again.
    EXPECT_EQ (other.beat.bytes, (Codes { 0, 128, 255 }));
}

TEST (MakeEvidence, CountsThousandFramesAndSilentEnvelopes)
{
    velmora::CachedAnalysis analysis;
    analysis.beatLogits.assign (1000, 1.0f);
    analysis.downbeatLogits.assign (1000, -1.0f);
    analysis.onset.assign (10, 0.0f);
    analysis.onsetLow.assign (10, 0.0f);
    const auto evidence = velmora::make_evidence (analysis, 4, -8.0, 8.0);
    EXPECT_EQ (evidence.nFrames, 1000);
    EXPECT_EQ (evidence.beat.bytes.size(), 1000u);
    EXPECT_EQ (evidence.downbeat.bytes.size(), 1000u);
    // A silent envelope is valid and gets scale 0; only one without any points is refused, as the
    // next test shows.
    EXPECT_EQ (evidence.onset.full.scale, 0.0);
    EXPECT_EQ (evidence.onset.full.data.bytes, Codes (10, 0));

    // An empty beat array is no concern here; the stages refuse it.
    analysis.beatLogits.clear();
    // Both arrays are cleared together, since different lengths would be refused.
    analysis.downbeatLogits.clear();
    EXPECT_EQ (velmora::make_evidence (analysis, 4, -8.0, 8.0).nFrames, 0);
}

TEST (MakeEvidence, RefusesWhatCannotBeDecoded)
{
    const std::string empty = "The analysis has an empty onset envelope, so it cannot be decoded. Run the analysis again.";
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change) (velmora::CachedAnalysis&);
        std::string message;
    };
    const Case cases[] = {
        { "empty full band", [] (velmora::CachedAnalysis& a) { a.onset.clear(); }, empty },
        { "empty low band", [] (velmora::CachedAnalysis& a) { a.onsetLow.clear(); }, empty },
        { "downbeats of another length", [] (velmora::CachedAnalysis& a) { a.downbeatLogits.pop_back(); },
          "The analysis has beat and downbeat arrays of different lengths, so it cannot be decoded. Run the analysis again." },
        // The map keeps one count for both envelopes, so it could not be saved.
        { "low band of another length", [] (velmora::CachedAnalysis& a) { a.onsetLow.push_back (0.0f); },
          "The analysis has full-band and low-band onset envelopes of different lengths, so it cannot be decoded. "
          "Run the analysis again." },
    };
    for (const auto& c : cases)
    {
        // Every case starts from a fresh valid analysis, so the refusal comes from its single
        // change.
        auto analysis = small_analysis();
        c.change (analysis);
        try
        {
            (void) velmora::make_evidence (analysis, 4, -8.0, 8.0);
            // Reached only if nothing was thrown. It records the failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.name << ": evidence made";
        }
        catch (const velmora::DecodeError& e)
        {
            // The whole message is compared, so any rewording has to be made here too.
            EXPECT_EQ (std::string (e.what()), c.message) << c.name;
            EXPECT_EQ (e.code, "E_IO") << c.name;
        }
    }
}

} // namespace
