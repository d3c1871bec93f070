#pragma once

#include "core/audio/audio_stop.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora
{

/** A song decoded for playback and export, shared as a pointer to a constant object between
    the loaded song, the player, the waveform and the exports. */
struct PlaybackAudio
{
    std::uint32_t sampleRate = 0; ///< Hz
    std::uint32_t channels = 0;
    std::uint64_t frames = 0;     ///< frames per channel
    std::vector<float> samples;   ///< interleaved frame by frame: frames x channels values
};

/** Reads and decodes a whole audio file for playback. file_sha, when given, receives the SHA-256
    of the file's bytes; pcm_sha, when given, that of the decoded audio (pcm_sha256); both as 64
    lower-case hexadecimal digits. `decodes_at_once`: how many decodes of it share the memory
    available (2 while the helper decodes the same song for its analysis). A song longer than a
    map admits (evidence_longest_song_seconds) is refused (SongTooLong). `stop` is asked at
    every read and every block of the decode and the hashes.
    @throws FileError when the file cannot be read, AudioError when it cannot be decoded,
    std::system_error for a file name that is not UTF-8, and OpenCancelled when `stop` said so;
    the hashes are then left alone. */
[[nodiscard]] std::shared_ptr<const PlaybackAudio> load_playback_audio (const std::filesystem::path& path,
                                                                        std::string* pcm_sha = nullptr,
                                                                        std::string* file_sha = nullptr,
                                                                        unsigned decodes_at_once = 1,
                                                                        const StopAsked& stop = {});

} // namespace velmora
