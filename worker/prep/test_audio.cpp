#include "worker/prep/test_audio.h"

#include "core/audio/audio_file.h"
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
        throw velmora::AudioError (e.what());
    }
    return velmora::read_audio_file (bytes, name);
}

} // namespace vm_worker
