// The lane envelopes are computed in blocks of frames, each block starting from the spectrum of
// the frame before it; here every frame of every band is checked against one pass over the
// spectra of the whole song at once.

#include "worker/features/lane_envelopes.h"

#include "worker/features/onset_features.h"
#include "worker/features/spectra.h"
#include "worker/prep/pairwise_sum.h"

#include "drum_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

TEST (LaneBands, EveryFrameAgreesWithOnePassOverTheWholeSong)
{
    // About 1000 frames: several blocks, the last one short.
    std::vector<float> x = feature_tests::make_drum_track (12.0).signal;
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += static_cast<float> (0.2 * std::sin (2.0 * M_PI * 61.0 * static_cast<double> (i) / 22050.0));
    constexpr double gain = 1.7;
    const velmora::LaneBands bands = velmora::lane_bands (x, gain, 3);

    const std::vector<double> padded = velmora::lane_pad (x);
    const std::uint64_t frames = x.size() / 256 + 1;
    const velmora::SpectraBlock whole = velmora::split_harmonic_percussive (padded, gain, 0, frames, frames);

    struct Case
    {
        const char* name;
        const std::vector<float>* spectrum;
        double low_hz;
        double high_hz;
        const std::vector<double>* envelope;
    };
    const Case cases[] = {
        { "kickBand", &whole.percussive, 30.0, 120.0, &bands.kickBand },
        { "snareBody", &whole.percussive, 150.0, 250.0, &bands.snareBody },
        { "snareCrack", &whole.percussive, 2000.0, 5000.0, &bands.snareCrack },
        { "hihatBand", &whole.percussive, 6000.0, 11025.0, &bands.hihatBand },
        { "bassBand", &whole.harmonic, 30.0, 200.0, &bands.bassBand },
        { "fullBand", &whole.magnitudes, 30.0, 11000.0, &bands.fullBand },
        { "midBand", &whole.magnitudes, 200.0, 6000.0, &bands.midBand },
    };
    for (const auto& c : cases)
    {
        const velmora::BinRange bins = velmora::band_bins (c.low_hz, c.high_hz);
        ASSERT_EQ (c.envelope->size(), frames) << c.name;
        std::vector<double> previous (bins.count(), 0.0);
        std::vector<double> growth (bins.count());
        for (std::uint64_t t = 0; t < frames; ++t)
        {
            for (std::size_t i = 0; i < bins.count(); ++i)
            {
                const double v = std::log1p (static_cast<double> ((*c.spectrum)[t * 513 + bins.first + i]) * 100.0);
                growth[i] = v - previous[i] > 0.0 ? v - previous[i] : 0.0;
                previous[i] = v;
            }
            ASSERT_EQ ((*c.envelope)[t], velmora::pairwise_sum (growth.data(), growth.size(), 1))
                << c.name << ", frame " << t;
        }
    }
}

} // namespace
