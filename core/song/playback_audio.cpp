#include "core/song/playback_audio.h"

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/audio/sample_sink.h"
#include "core/platform/text_conversion.h"

#include <utility>

namespace velmora
{

std::shared_ptr<const PlaybackAudio> load_playback_audio (const std::filesystem::path& path, std::string* pcm_sha,
                                                          std::string* file_sha, unsigned decodes_at_once)
{
    const auto name = to_utf8 (path.filename());
    // Decoded a block at a time from the file straight into floats: a long song is never held
    // as bytes or as doubles beside the floats it keeps. The file is hashed as it is read.
    FileBytes bytes (path, file_sha != nullptr);
    auto audio = std::make_shared<PlaybackAudio>();
    FloatSink sink (audio->samples, decodes_at_once);
    const PcmAudio decoded = read_audio_file (bytes, name, sink);
    std::string file_digest;
    if (file_sha != nullptr)
        file_digest = bytes.finish_hash();
    audio->sampleRate = decoded.sampleRate;
    audio->channels = decoded.channels;
    audio->frames = decoded.frames;
    if (pcm_sha != nullptr)
        *pcm_sha = pcm_sha256 (audio->channels, audio->sampleRate, audio->frames, audio->samples);
    if (file_sha != nullptr)
        *file_sha = std::move (file_digest);
    return audio;
}

} // namespace velmora
