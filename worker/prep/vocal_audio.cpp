/*
 * Makes the vocal model's samples and turns any failure to make them into a sentence instead of an
 * exception. Both overloads pass their decoding call as a function to vocal_audio_of, which runs
 * it inside its handlers.
 */
#include "worker/prep/vocal_audio.h"

#include "worker/prep/mono_signal.h"

#include <exception>
#include <new>

namespace vm_worker
{

namespace
{
// The inner handlers choose the sentence; the outer one catches what they throw themselves, which
// handlers of the same try would not.
template <typename Make>
std::vector<float> vocal_audio_of (const Make& make, std::string& missing) noexcept
{
    // Building the message may itself run out of memory; then the fixed text is all we can give.
    try
    {
        try
        {
            // On success missing is left as the caller passed it.
            return make();
        }
        catch (const std::bad_alloc&)
        {
            missing = "There was not enough memory to find the vocals.";
        }
        catch (const std::exception& e)
        {
            missing = std::string ("The audio for the vocal model could not be made: ") + e.what();
        }
    }
    catch (...)
    {
        missing = "There was not enough memory to find the vocals.";
    }
    return {};
}

} // namespace

std::vector<float> vocal_audio (const velmora::PcmAudio& audio, const velmora::Resampler& resampler, std::string& missing) noexcept
{
    return vocal_audio_of ([&] { return velmora::decoded_at_16000 (audio, resampler); }, missing);
}

std::vector<float> vocal_audio (const velmora::PcmAudio& audio, std::span<const float> samples, const velmora::Resampler& resampler,
                                std::string& missing) noexcept
{
    return vocal_audio_of ([&] { return velmora::decoded_at_16000 (audio, samples, resampler); }, missing);
}

} // namespace vm_worker
