#pragma once

#include <cstdint>

namespace velmora
{

struct OnsetCodes;

/** The largest code of the frames within w seconds of time t (frames from ceil ((t - w) x rate)
    to floor ((t + w) x rate), clipped to the codes), or 0 when no frame lies there. */
[[nodiscard]] std::int32_t max_in_window (const OnsetCodes& codes, double t, double w);

/** The codes' frames a second: sample rate / hop. */
[[nodiscard]] double onset_frame_rate (const OnsetCodes& codes);

} // namespace velmora
