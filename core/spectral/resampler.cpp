#include "core/spectral/resampler.h"

namespace velmora
{

// Defined here so the interface's type information lives in one object file.
Resampler::~Resampler() = default;

} // namespace velmora
