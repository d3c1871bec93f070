#include "core/song/playback_audio.h"

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/audio/sample_sink.h"
#include "core/beatmap/evidence.h"
#include "core/platform/text_conversion.h"
#include "core/song/open_error.h"

#include <utility>

namespace velmora
{

namespace
{

std::shared_ptr<const PlaybackAudio> decode_for_playback (const std::filesystem::path& path, std::string* pcm_sha,
                                                          std::string* file_sha, unsigned decodes_at_once, const StopAsked& stop)
{
    const auto name = to_utf8 (path.filename());
    // Decoded a block at a time from the file straight into floats: a long song is never held
    // as bytes or as doubles beside the floats it keeps. The file is hashed as it is read.
    FileBytes bytes (path, file_sha != nullptr);
    bytes.stop_when (stop);
    auto audio = std::make_shared<PlaybackAudio>();
    FloatSink sink (audio->samples, decodes_at_once);
    sink.longest_seconds = evidence_longest_song_seconds;
    const PcmAudio decoded = read_audio_file (bytes, name, sink);
    std::string file_digest;
    if (file_sha != nullptr)
        file_digest = bytes.finish_hash();
    audio->sampleRate = decoded.sampleRate;
    audio->channels = decoded.channels;
    audio->frames = decoded.frames;
    if (pcm_sha != nullptr)
        *pcm_sha = pcm_sha256 (audio->channels, audio->sampleRate, audio->frames, audio->samples, stop);
    if (file_sha != nullptr)
        *file_sha = std::move (file_digest);
    return audio;
}

} // namespace

std::shared_ptr<const PlaybackAudio> load_playback_audio (const std::filesystem::path& path, std::string* pcm_sha,
                                                          std::string* file_sha, unsigned decodes_at_once, const StopAsked& stop)
{
    try
    {
        return decode_for_playback (path, pcm_sha, file_sha, decodes_at_once, stop);
    }
    catch (const AudioStopped&)
    {
        throw OpenCancelled();
    }
}

} // namespace velmora
