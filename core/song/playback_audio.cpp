#include "core/song/playback_audio.h"

#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/platform/text_conversion.h"

#include <utility>

namespace velmora
{

std::shared_ptr<const PlaybackAudio> load_playback_audio (const std::filesystem::path& path, std::string* pcm_sha,
                                                          std::string* file_sha)
{
    const auto name = to_utf8 (path.filename());
    std::string file_digest;
    std::string pcm_digest;
    PcmAudio decoded;
    {
        // The undecoded bytes go as soon as the audio is decoded: a long song is held twice
        // only for that moment.
        const auto bytes = read_file (path);
        if (file_sha != nullptr)
            file_digest = sha256_hex (std::span<const unsigned char> (bytes));
        decoded = read_audio_file (bytes, name);
    }
    if (pcm_sha != nullptr)
        pcm_digest = pcm_sha256 (decoded);

    auto audio = std::make_shared<PlaybackAudio>();
    audio->sampleRate = decoded.sampleRate;
    audio->channels = decoded.channels;
    audio->frames = decoded.frames;
    // Each sample made straight from its decoded value, each to the nearest float: sizing first
    // would fill the whole song with zeros just before every sample is written over.
    audio->samples.assign (decoded.samples.begin(), decoded.samples.end());
    if (file_sha != nullptr)
        *file_sha = std::move (file_digest);
    if (pcm_sha != nullptr)
        *pcm_sha = std::move (pcm_digest);
    return audio;
}

} // namespace velmora
