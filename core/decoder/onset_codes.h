#pragma once

#include <cstdint>

namespace velmora
{

/** A view of one coded onset envelope: frame k lies at k x hop / rate seconds (64 / 22050 s for
    an analysis). It owns nothing; the evidence it points into must outlive it. */
struct OnsetCodes
{
    const std::uint8_t* codes = nullptr; ///< one code 0..255 per onset frame
    std::int64_t count = 0;              ///< number of codes
    std::int64_t hop = 0;                ///< samples between frames
    std::int64_t rate = 0;               ///< sample rate in hertz
};

} // namespace velmora
