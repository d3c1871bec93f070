/*
 * Loads an audio file for a test command in three steps: read the bytes, decode them, then refuse
 * a declared rate that is_measured_rate does not accept.
 */
#include "worker/prep/test_audio.h"

#include "core/audio/audio_file.h"
#include "core/audio/measured_rate.h"
#include "core/files/files.h"
#include "core/platform/text_conversion.h"

#include <vector>

namespace vm_worker
{

velmora::PcmAudio load_test_audio (const std::filesystem::path& path)
{
    const std::string name = velmora::to_utf8 (path);

    std::vector<unsigned char> bytes;
    try
    {
        bytes = velmora::read_file (path);
    }
    catch (const velmora::FileError& e)
    {
        // Rethrown with its text unchanged, so a caller handles reading and decoding failures as
        // one type.
        throw velmora::AudioError (e.what());
    }
    velmora::PcmAudio audio = velmora::read_audio_file (bytes, name);
    // Both commands resample from the rate the file declares, which may be made up.
    if (! velmora::is_measured_rate (static_cast<double> (audio.sampleRate)))
        throw velmora::AudioError (velmora::unmeasured_rate_sentence (name, static_cast<double> (audio.sampleRate)));
    return audio;
}

} // namespace vm_worker
