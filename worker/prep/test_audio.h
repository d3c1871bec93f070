#pragma once

#include "core/audio/pcm_audio.h"

#include <filesystem>

namespace vm_worker
{

/** Reads and decodes the audio file of a test command; its messages name the file by its
    UTF-8 path.
    @throws velmora::AudioError when the file cannot be read (the file error's sentence) or
    decoded. */
[[nodiscard]] velmora::PcmAudio load_test_audio (const std::filesystem::path& path);

} // namespace vm_worker
