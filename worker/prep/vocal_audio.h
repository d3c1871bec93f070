#pragma once

#include "core/audio/pcm_audio.h"
#include "core/spectral/resampler.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm_worker
{

/** The singing model's input: velmora::decoded_at_16000 of the audio. Never throws: when it fails,
    `missing` is set to the sentence the analysis reports as its warning ("There was not enough
    memory to find the vocals." after running out of memory, otherwise "The audio for the vocal
    model could not be made: " and the failure's text) and no samples are returned, so the
    analysis goes on without vocals. */
[[nodiscard]] std::vector<float> vocal_audio (const velmora::PcmAudio& audio, const velmora::Resampler& resampler,
                                              std::string& missing) noexcept;

/** The same for samples held as floats (velmora::ExactSink), `audio` giving the rest. */
[[nodiscard]] std::vector<float> vocal_audio (const velmora::PcmAudio& audio, std::span<const float> samples,
                                              const velmora::Resampler& resampler, std::string& missing) noexcept;

} // namespace vm_worker
