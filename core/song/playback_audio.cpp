#include "core/song/playback_audio.h"

#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/platform/text_conversion.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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
    // Appended a block at a time rather than sized first: sizing would fill the whole song with
    // zeros just before every sample is written over.
    audio->samples.reserve (decoded.samples.size());
    constexpr std::size_t block = 16384;
    std::vector<float> converted (block);
    for (std::size_t at = 0; at < decoded.samples.size(); at += block)
    {
        const std::size_t n = std::min (block, decoded.samples.size() - at);
        std::transform (decoded.samples.begin() + static_cast<std::ptrdiff_t> (at),
                        decoded.samples.begin() + static_cast<std::ptrdiff_t> (at + n), converted.begin(),
                        [] (double sample) { return static_cast<float> (sample); });
        audio->samples.insert (audio->samples.end(), converted.begin(), converted.begin() + static_cast<std::ptrdiff_t> (n));
    }
    if (file_sha != nullptr)
        *file_sha = std::move (file_digest);
    if (pcm_sha != nullptr)
        *pcm_sha = std::move (pcm_digest);
    return audio;
}

} // namespace velmora
