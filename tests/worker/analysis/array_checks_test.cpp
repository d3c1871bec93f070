/*
 * Spoils single values of a small, valid feature set and checks which array the finite check
 * blames. Each row starts from a fresh set, changes it through a function and expects either a
 * pass (a null file) or an E_INFER error that names the file. What counts is the value as stored,
 * so the same 70000 fails as a logit and passes as an onset.
 */
#include "worker/analysis/array_checks.h"

#include "worker/protocol/protocol_errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

vm_worker::FeatureSet finite_set()
{
    vm_worker::FeatureSet set;
    set.beat_logits = { 0.0f, -8.0f, 8.0f };
    set.downbeat_logits = { 1.0f, 2.0f, 3.0f };
    set.onset = { 0.0f, 1.0f };
    set.onset_low = { 0.5f, 0.25f };
    // One row of 32 bands, so index 31, spoiled below, is the last value.
    set.mel_rows = 1;
    set.mel_bands = std::vector<float> (32, 1.0f);
    return set;
}

TEST (FeatureArrayChecks, TheFirstArrayThatIsNotFiniteAsStoredIsNamed)
{
    struct Case { const char* name; void (*spoil) (vm_worker::FeatureSet&); const char* file; };
    // The largest float16 is 65504 and the next step would be 65536. 65520 lies halfway between
    // them and rounds to infinity, so it is the smallest magnitude that must be refused.
    const Case cases[] = {
        { "all finite", [] (vm_worker::FeatureSet&) {}, nullptr },
        { "a beat logit beyond float16", [] (vm_worker::FeatureSet& s) { s.beat_logits[1] = 70000.0f; }, "beat_logits.npy" },
        { "65504 still fits float16", [] (vm_worker::FeatureSet& s) { s.beat_logits[1] = 65504.0f; }, nullptr },
        { "65520 rounds to infinity", [] (vm_worker::FeatureSet& s) { s.downbeat_logits[0] = -65520.0f; }, "downbeat_logits.npy" },
        { "an onset of 70000 is stored as float32", [] (vm_worker::FeatureSet& s) { s.onset[0] = 70000.0f; }, nullptr },
        { "a NaN onset_low", [] (vm_worker::FeatureSet& s) { s.onset_low[1] = std::numeric_limits<float>::quiet_NaN(); }, "onset_low.npy" },
        { "an infinite mel band", [] (vm_worker::FeatureSet& s) { s.mel_bands[31] = std::numeric_limits<float>::infinity(); }, "mel_bands.npy" },
        { "the first in file order wins", [] (vm_worker::FeatureSet& s) { s.mel_bands[0] = 1e6f; s.onset[0] = std::numeric_limits<float>::infinity(); }, "onset.npy" },
    };
    for (const auto& c : cases)
    {
        vm_worker::FeatureSet set = finite_set();
        c.spoil (set);
        try
        {
            vm_worker::check_feature_arrays (set, "song.wav");
            EXPECT_EQ (c.file, nullptr) << c.name << ": passed";
        }
        catch (const vm_worker::AnalysisError& e)
        {
            // This has to stop the test: the expected sentence below is built from c.file, which
            // must not be null there.
            ASSERT_NE (c.file, nullptr) << c.name << ": " << e.what();
            EXPECT_EQ (e.code(), "E_INFER") << c.name;
            EXPECT_EQ (std::string (e.what()), std::string ("The analysis of song.wav gave values that are not numbers (in ") + c.file
                                                   + "). Nothing was saved to the cache.")
                << c.name;
        }
    }
}

} // namespace
