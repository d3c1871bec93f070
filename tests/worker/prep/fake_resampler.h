/*
 * Stands in for a real resampler, so a test can see whether, how often and with which rates and
 * length the code under test called it. The test sets the answer, or a failure, beforehand and
 * reads the recorded values afterwards.
 */
#pragma once

#include "core/spectral/resampler.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace prep_tests
{

/** A resampler that records its calls and answers with a fixed signal (or throws). */
class FakeResampler final : public velmora::Resampler
{
public:
    std::string name() const override { return "fake"; }

    std::vector<double> resample (std::span<const double> signal, std::uint32_t in_rate_hz,
                                  std::uint32_t out_rate_hz) const override
    {
        ++calls;
        last_in_rate = in_rate_hz;
        last_out_rate = out_rate_hz;
        last_length = signal.size();
        // An empty function means no failure; the call is already recorded when fail throws.
        if (fail)
            fail();
        return answer;
    }

    std::vector<double> answer;
    std::function<void()> fail;
    // The records are mutable because resample() is const.
    mutable int calls = 0;
    mutable std::uint32_t last_in_rate = 0;
    mutable std::uint32_t last_out_rate = 0;
    mutable std::size_t last_length = 0;
};

} // namespace prep_tests
