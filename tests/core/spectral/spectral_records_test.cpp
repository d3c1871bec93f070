/*
 * Pins what callers rely on in the spectral records: the type and text of the too-short error, and
 * the values that fresh records start with.
 */
#include "core/spectral/spectral_records.h"
#include "core/spectral/too_short_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

TEST (SpectralRecords, TooShortAudioIsAnInvalidArgumentWithItsSentence)
{
    try
    {
        // Caught below through its base class, so a handler for std::invalid_argument also
        // receives it.
        throw velmora::TooShortError ("The audio has 5 samples at 22 050 Hz; at least 513 are needed (about 23 ms).");
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "The audio has 5 samples at 22 050 Hz; at least 513 are needed (about 23 ms).");
    }
}

TEST (SpectralRecords, SoundBandsAre32ColumnsAt50FramesASecond)
{
    const velmora::MelBands bands;
    EXPECT_EQ (bands.columns, 32u);
    EXPECT_EQ (bands.rate, 50.0);
    EXPECT_EQ (bands.rows, 0u);
    const velmora::LevelGain gain;
    EXPECT_FALSE (gain.known);
}

} // namespace
