// The audio reader: a file either is refused with a sentence or gives interleaved samples whose
// count agrees with its frames and channels. The look at a header before a file is hashed, and
// the measure of a FLAC by its last frame, take any bytes.

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/flac_length.h"
#include "core/audio/pcm_audio.h"
#include "tests/fuzz/fuzz_support.h"

#include <span>

using velmora_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora::MemoryBytes bytes (std::span<const unsigned char> (data, size));
    (void) velmora::flac_frames_from_last_frame (bytes, 0);
    try
    {
        velmora::check_audio_fits (bytes, "fuzz.audio", 2);
    }
    catch (const velmora::AudioError&)
    {
    }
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
