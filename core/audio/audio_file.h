#pragma once

#include "core/audio/audio_bytes.h"
#include "core/audio/pcm_audio.h"
#include "core/audio/sample_sink.h"

#include <filesystem>
#include <limits>
#include <span>
#include <string_view>

namespace velmora
{

/** The refusal of a song longer than the decode admits (SampleSink::longest_seconds): "<name>
    lasts <h:mm:ss>, longer than the <N> hours Velmora can map. Split it into parts of at most <N>
    hours and open each." */
class SongTooLong final : public AudioError
{
public:
    using AudioError::AudioError;
};

/** Decodes a whole audio file held in memory: WAV, RF64, Wave64 and AIFF, and FLAC through
    libsndfile, MP3 through libmpg123. The container is recognised by its first bytes. `name`
    (the file's last path component, UTF-8) begins every message.
    @throws AudioError for an empty or unrecognised file, an Ogg or MP4/M4A file (with what to
    do), bytes the library refuses, a FLAC or MP3 whose decoded length differs from the length it
    declares, a WAV or AIFF whose data chunk declares more frames than the file holds, a file
    without audio, or audio too large for the memory available: refused before any sample is
    decoded when the header already says so. */
[[nodiscard]] PcmAudio read_audio_file (std::span<const unsigned char> bytes, std::string_view name);

/** The same, reading the file a piece at a time, so that its bytes are never held whole.
    @throws FileError when the file cannot be read (read_file's sentences), AudioError as above. */
[[nodiscard]] PcmAudio read_audio_file (const std::filesystem::path& path, std::string_view name);

/** The same from any source into any sink: the record comes back with `samples` empty, the
    samples having gone into `sink`, and `frames` counted from them. With a FileBytes source that
    hashes, the hash covers the bytes the decode read. @throws FileError, AudioError */
[[nodiscard]] PcmAudio read_audio_file (AudioBytes& bytes, std::string_view name, SampleSink& sink);

/** Reads a file's header, and where it is silent about the length what else tells it, without
    decoding a sample, and refuses what would not fit in the memory available shared by
    `decodes_at_once` decodes, or what lasts longer than `longest_seconds`: so that such a file
    is not hashed whole first. Any other fault is left to the decode.
    @throws AudioError "<name> is too large to decode in the memory available.", SongTooLong */
void check_audio_fits (AudioBytes& bytes, std::string_view name, unsigned decodes_at_once,
                       double longest_seconds = std::numeric_limits<double>::infinity());

} // namespace velmora
