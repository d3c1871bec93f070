// The audio reader: a file either is refused with a sentence or gives interleaved samples whose
// count agrees with its frames and channels.

#include "core/audio/audio_file.h"
#include "core/audio/pcm_audio.h"
#include "tests/fuzz/fuzz_support.h"

#include <span>

using velmora_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora::PcmAudio audio;
    try
    {
        audio = velmora::read_audio_file (std::span<const unsigned char> (data, size), "fuzz.audio");
    }
    catch (const velmora::AudioError&)
    {
        return 0;
    }
    require (audio.channels > 0 && audio.sampleRate > 0, "audio without channels or rate");
    require (audio.samples.size() == audio.frames * audio.channels, "a sample count that is not frames x channels");
    return 0;
}
