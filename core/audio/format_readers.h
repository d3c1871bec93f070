#pragma once

// The per-format readers behind read_audio_file and the checks they share. Only the audio
// reading itself uses this header.

#include "core/audio/pcm_audio.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora
{

/** Refusal texts, each following the file's name. */
inline constexpr std::string_view holds_no_audio = " holds no audio.";
inline constexpr std::string_view not_audio = " cannot be read as audio: it is not a WAV, AIFF, FLAC or MP3 file.";

/** Throws AudioError with name + text. */
[[noreturn]] void refuse_audio (std::string_view name, std::string_view text);

/** WAV, RIFX, RF64, Wave64 and AIFF through libsndfile; refused as damaged (check_complete)
    when the data chunk declares more whole frames than the bytes hold. @throws AudioError */
[[nodiscard]] PcmAudio read_wav_or_aiff (std::span<const unsigned char> bytes, std::string_view name);

/** FLAC (an ID3v2 tag in front allowed) through libsndfile. @throws AudioError */
[[nodiscard]] PcmAudio read_flac (std::span<const unsigned char> bytes, std::string_view name);

/** MPEG audio through libmpg123, with the decoder delay taken from the file or assumed.
    @throws AudioError */
[[nodiscard]] PcmAudio read_mp3 (std::span<const unsigned char> bytes, std::string_view name);

/** Nothing when the counts agree; otherwise AudioError "<name> is damaged or incomplete: <read>
    of the <declared> samples it declares could be read. Export or download it again." */
void check_complete (std::uint64_t frames_read, std::uint64_t frames_declared, std::string_view name);

/** The last test of every reader: AudioError " holds no audio." for a record without frames,
    channels or sample rate. */
void check_has_audio (const PcmAudio& audio, std::string_view name);

} // namespace velmora
