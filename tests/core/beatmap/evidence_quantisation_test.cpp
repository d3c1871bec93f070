// The one-byte codes of the evidence, made as the evidence maker makes them, kept through the
// document, and read back as the scores and envelope values they stand for.

#include "record_json.h"

#include "core/beatmap/evidence.h"
#include "core/decoder/evidence_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

velmora::Evidence through_the_document (const velmora::Evidence& evidence)
{
    // A second of song is more than the few frames these tests hold.
    return velmora::evidence_from_json (beatmap_test::parse (evidence.to_json().dump()), "evidence", 1.0);
}

TEST (EvidenceQuantisation, ScoresOverTheLogitRange)
{
    const double zLo = -2.0;
    const double zHi = 2.0;
    const std::vector<float> scores { -3.0f, -2.0f, 0.0f, 2.0f, 5.0f };

    velmora::Evidence evidence;
    evidence.fps = 50.0;
    evidence.nFrames = static_cast<std::int64_t> (scores.size());
    evidence.logitRange = { zLo, zHi };
    evidence.beat.bytes = velmora::quantise_logits (scores, zLo, zHi);
    evidence.downbeat.bytes = evidence.beat.bytes;
    // 0 lies at 127.5 steps and rounds to the even 128; the ends clamp.
    EXPECT_EQ (evidence.beat.bytes, (Bytes { 0, 0, 128, 255, 255 }));

    const auto read = through_the_document (evidence);
    ASSERT_EQ (read.beat.bytes, evidence.beat.bytes);
    const double step = (zHi - zLo) / 255.0;
    for (std::size_t k = 0; k < scores.size(); ++k)
    {
        const double stands_for = zLo + read.beat.bytes[k] * step;
        const double clamped = std::clamp (static_cast<double> (scores[k]), zLo, zHi);
        EXPECT_LE (std::abs (stands_for - clamped), step / 2.0 + 1e-12) << "frame " << k;
    }
}

TEST (EvidenceQuantisation, EnvelopesAgainstTheirPercentile)
{
    std::vector<float> ramp;
    for (int k = 0; k <= 10; ++k)
        ramp.push_back (static_cast<float> (k));
    // Eleven values: the percentile lies at 9.99 between 9 and 10.
    const auto full = velmora::scale_envelope (ramp);
    EXPECT_NEAR (full.scale, 9.99, 1e-12);
    EXPECT_EQ (full.codes[10], 255);
    EXPECT_EQ (full.codes[5], 128) << "5 / 9.99 x 255 = 127.6";
    EXPECT_EQ (full.codes[0], 0);

    const std::vector<float> silent (11, 0.0f);
    const auto low = velmora::scale_envelope (silent);
    EXPECT_EQ (low.scale, 0.0);
    EXPECT_EQ (low.codes, Bytes (11, 0));

    velmora::Evidence evidence;
    evidence.onset.hop = 64;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = 11;
    evidence.onset.full.scale = full.scale;
    evidence.onset.full.data.bytes = full.codes;
    evidence.onset.low.scale = low.scale;
    evidence.onset.low.data.bytes = low.codes;
    const auto read = through_the_document (evidence);
    EXPECT_EQ (read.onset.full.scale, full.scale) << "the scale reads back exactly";
    EXPECT_EQ (read.onset.full.data.bytes, full.codes);
    EXPECT_EQ (read.onset.low.data.bytes, low.codes);
    EXPECT_NEAR (read.onset.full.data.bytes[5] * read.onset.full.scale / 255.0, 5.0, read.onset.full.scale / 510.0);
}

} // namespace
