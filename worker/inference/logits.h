#pragma once

#include <vector>

namespace velmora
{

/** The beat model's values for a stretch of spectrogram frames: one beat and one downbeat
    value (a logit) per frame. */
struct Logits
{
    std::vector<float> beat;
    std::vector<float> downbeat;
};

} // namespace velmora
