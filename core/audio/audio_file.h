#pragma once

#include "core/audio/pcm_audio.h"

#include <span>
#include <string_view>

namespace velmora
{

/** Decodes a whole audio file held in memory: WAV, RF64, Wave64 and AIFF, and FLAC through
    libsndfile, MP3 through libmpg123. The container is recognised by its first bytes. `name`
    (the file's last path component, UTF-8) begins every message.
    @throws AudioError for an empty or unrecognised file, an Ogg or MP4/M4A file (with what to
    do), bytes the library refuses, a FLAC or MP3 whose decoded length differs from the length it
    declares, a WAV or AIFF whose data chunk declares more frames than the file holds, a file
    without audio, or audio too large for the memory available. */
[[nodiscard]] PcmAudio read_audio_file (std::span<const unsigned char> bytes, std::string_view name);

} // namespace velmora
