/*
 * Checks the assembly of a complete vocals block from a beat map and a curve, and its renewal when
 * the map's structure changes. two_beat_map and two_beat_curve are sized together, so levels,
 * shares and ties can be worked out by hand. Maps hold their parts through shared pointers to
 * const data: a change puts a new block in a new map, and comparing pointers shows whether a copy
 * was made.
 */
#include "core/vocals/vocals_block.h"

#include "tests/core/structure/detected_structure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Its first and last eight digits differ, so a modelId taken from the wrong end would show.
const std::string model_sha = "89abcdef0123456789abcdef0123456789abcdef0123456789abcdef01234567";

// Two beats 2.55 s apart, so that the first beat's level is the mean of 255 frames.
velmora::BeatMap two_beat_map()
{
    velmora::BeatMap map;
    std::vector<velmora::Beat> beats (2);
    beats[0].id = 1;
    beats[1].id = 2;
    beats[1].t = 2.55;
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (beats);
    // Twice 2.55, so the second beat also covers 255 frames, 255 to 509.
    map.source.durationSec = 5.1;
    map.structure = std::make_shared<const velmora::Structure> (structure_test::structure_of ({ { 0.0 }, { 2.0 } }));
    return map;
}

std::vector<float> two_beat_curve()
{
    std::vector<float> values (520, 0.0f);
    for (std::size_t k = 0; k < 5; ++k)
        values[k] = 0.5f; // 2.5 in all: the first beat's byte is 2.5, a tie
    // All in the second beat: 100 * 0.95 / 255 is its mean, which scales to the byte 95. At 100
    // frames per second this is the passage from 3 to 4 s.
    for (std::size_t k = 300; k < 400; ++k)
        values[k] = 0.95f;
    return values;
}

TEST (MakeVocals, TheBlockHoldsPassagesLevelsPartsAndSure)
{
    const velmora::BeatMap map = two_beat_map();
    const velmora::Vocals vocals = velmora::make_vocals (map, two_beat_curve(), 100.0, "fireredvad-aed", model_sha, {});
    EXPECT_EQ (vocals.version, 1);
    EXPECT_EQ (vocals.model, "fireredvad-aed");
    EXPECT_EQ (vocals.modelId, "89abcdef");
    EXPECT_EQ (vocals.modelSha256, model_sha);
    EXPECT_EQ (vocals.rules, "vocals-1");

    ASSERT_EQ (vocals.passages.size(), 1u) << "5 frames at 0.5 are too short to be a passage";
    EXPECT_EQ (vocals.passages[0].t0, 3.0);
    EXPECT_EQ (vocals.passages[0].t1, 4.0);

    EXPECT_EQ (vocals.singing.t, (std::vector<double> { 0.0, 2.55 }));
    EXPECT_EQ (vocals.singing.v.bytes, (std::vector<std::uint8_t> { 2, 95 })) << "the tie 2.5 goes to the even 2";

    ASSERT_EQ (vocals.parts.size(), 2u);
    EXPECT_EQ (vocals.parts[0].sung, 0.0);
    EXPECT_EQ (vocals.parts[1].sung, 0.323) << "1 s of the 3.1 s from 2 s to the end";
    // Only frames inside passages count. With the five at 0.5 it would be 100 / 105.
    EXPECT_EQ (vocals.sure, 1.0);

    const velmora::BeatMap with = velmora::with_vocals (map, vocals);
    EXPECT_EQ (with.vocals->passages.size(), 1u);
    // A map without vocals still points to a block, one of version 0, so reading through the
    // pointer is valid.
    EXPECT_EQ (map.vocals->version, 0) << "the map given is left as it was";
}

TEST (UpdateVocalPassages, PartsFollowTheStructureAndAnUnchangedMapKeepsItsBlock)
{
    const velmora::BeatMap map = velmora::with_vocals (two_beat_map(), velmora::make_vocals (two_beat_map(), two_beat_curve(), 100.0,
                                                                                            "fireredvad-aed", model_sha, {}));
    // The copy shares map's vocals block until the update, which is what makes the pointer
    // comparison below meaningful.
    velmora::BeatMap moved = map;
    // The boundary moves from 2 to 3.5 s and now splits the passage from 3 to 4 s in half. The
    // shares become 0.5 / 3.5 and 0.5 / 1.6, while the singing levels depend on beats and stay the
    // same.
    moved.structure = std::make_shared<const velmora::Structure> (structure_test::structure_of ({ { 0.0 }, { 3.5 } }));

    const velmora::BeatMap once = velmora::update_vocal_passages (moved);
    ASSERT_NE (once.vocals, map.vocals);
    ASSERT_EQ (once.vocals->parts.size(), 2u);
    EXPECT_EQ (once.vocals->parts[0].sung, 0.143) << "0.5 s of the first 3.5 s";
    EXPECT_EQ (once.vocals->parts[1].sung, 0.313) << "0.5 s of the last 1.6 s";
    EXPECT_EQ (once.vocals->singing.v.bytes, map.vocals->singing.v.bytes);
    EXPECT_EQ (map.vocals->parts[1].t, 2.0) << "the earlier snapshot's block is untouched";

    const velmora::BeatMap twice = velmora::update_vocal_passages (once);
    EXPECT_EQ (twice.vocals, once.vocals) << "nothing changed, so the block is not copied";

    const velmora::BeatMap none = two_beat_map();
    EXPECT_EQ (velmora::update_vocal_passages (none).vocals, none.vocals) << "a map without vocals";
}

} // namespace
