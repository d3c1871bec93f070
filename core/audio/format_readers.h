#pragma once

// The per-format readers behind read_audio_file and the checks they share. Only the audio
// reading itself uses this header.

#include "core/audio/audio_bytes.h"
#include "core/audio/pcm_audio.h"
#include "core/audio/sample_sink.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora
{

/** Refusal texts, each following the file's name. */
inline constexpr std::string_view holds_no_audio = " holds no audio.";
inline constexpr std::string_view not_audio = " cannot be read as audio: it is not a WAV, AIFF, FLAC or MP3 file.";
inline constexpr std::string_view too_large_to_decode = " is too large to decode in the memory available.";

/** Throws AudioError with name + text. */
[[noreturn]] void refuse_audio (std::string_view name, std::string_view text);

/** The refusal of a song too large for the memory available, told apart from the rest so that
    check_audio_fits gives only it. */
class TooLargeToDecode final : public AudioError
{
public:
    using AudioError::AudioError;
};

/** Throws TooLargeToDecode with name + too_large_to_decode. */
[[noreturn]] void refuse_too_large (std::string_view name);

// Each reader puts the samples into `sink` and gives the rest of the record, its `samples`
// empty and its `frames` the sink's count divided by the channels. Before the first sample it
// refuses a stream that needs more memory than there is (start_samples): as its header says,
// or, where the header is silent, as the file's data, frame headers or last frame tell.

/** WAV, RIFX, RF64, Wave64 and AIFF through libsndfile; refused as damaged (check_complete)
    when the data chunk declares more whole frames than the bytes hold. @throws AudioError */
[[nodiscard]] PcmAudio read_wav_or_aiff (AudioBytes& bytes, std::string_view name, SampleSink& sink);

/** FLAC (an ID3v2 tag in front allowed) through libsndfile. @throws AudioError */
[[nodiscard]] PcmAudio read_flac (AudioBytes& bytes, std::string_view name, SampleSink& sink);

/** MPEG audio through libmpg123, with the decoder delay taken from the file or assumed.
    @throws AudioError */
[[nodiscard]] PcmAudio read_mp3 (AudioBytes& bytes, std::string_view name, SampleSink& sink);

/** Before the first sample: refuses (SongTooLong) when `need`, the samples the stream holds as
    far as its header or the file itself tells, last longer than the sink admits at the channels
    and rate of `format`; measures the sink's allowance and refuses (too_large_to_decode) when
    they would not fit in it at the sink's bytes_per_sample (`may_widen`); then reserves
    `reserve` samples. */
void start_samples (SampleSink& sink, std::string_view name, const PcmAudio& format, std::optional<std::uint64_t> need,
                    bool may_widen, std::uint64_t reserve);

/** Whether `samples` would fit in the sink's allowance as measured now: a reader learns a silent
    header's length from the rest of the file only when its bytes alone cannot rule out a song
    too large. */
[[nodiscard]] bool would_fit (SampleSink& sink, std::uint64_t samples, bool may_widen);

/** Nothing when the counts agree; otherwise AudioError "<name> is damaged or incomplete: <read>
    of the <declared> samples it declares could be read. Export or download it again." */
void check_complete (std::uint64_t frames_read, std::uint64_t frames_declared, std::string_view name);

/** The last test of every reader: AudioError " holds no audio." for a record without frames,
    channels or sample rate (the frames counted from the sink). */
void check_has_audio (const PcmAudio& audio, std::string_view name);

} // namespace velmora
