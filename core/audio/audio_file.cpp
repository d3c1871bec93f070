/*
 * Decodes an audio source into PCM: the first bytes choose the container, a reader for WAV or
 * AIFF, FLAC or MP3 fills the caller's sink, and the song's length is checked again on the result.
 * start_samples weighs length and then memory before it reserves room in the sink.
 * check_audio_fits runs the same path with a sink that throws at its first reserve or append, so a
 * file can be weighed without keeping samples. Running out of memory becomes the too-large
 * refusal, and a stop takes precedence over the audio or file error it may have caused.
 */
#include "core/audio/audio_file.h"

#include "core/audio/audio_container.h"
#include "core/audio/decode_memory.h"
#include "core/audio/format_readers.h"
#include "core/files/files.h"

#include <new>
#include <stdexcept>
#include <string>

namespace velmora
{

void refuse_audio (std::string_view name, std::string_view text)
{
    throw AudioError (std::string (name) + std::string (text));
}

void refuse_too_large (std::string_view name)
{
    throw TooLargeToDecode (std::string (name) + std::string (too_large_to_decode));
}

void check_complete (std::uint64_t frames_read, std::uint64_t frames_declared, std::string_view name)
{
    // Any difference is refused, so more frames than declared fail just as fewer do.
    if (frames_read == frames_declared)
        return;
    refuse_audio (name, " is damaged or incomplete: " + std::to_string (frames_read) + " of the "
                            + std::to_string (frames_declared)
                            + " samples it declares could be read. Export or download it again.");
}

void check_has_audio (const PcmAudio& audio, std::string_view name)
{
    if (audio.frames == 0 || audio.channels == 0 || audio.sampleRate == 0)
        refuse_audio (name, holds_no_audio);
}

namespace
{
    std::string two_digits (std::uint64_t value)
    {
        // Pads minutes and seconds: 5 gives "05", 42 stays "42".
        return (value < 10 ? "0" : "") + std::to_string (value);
    }

    /** Refuses a song that lasts longer than the sink admits, once its length is known. */
    void check_length (const SampleSink& sink, std::string_view name, std::uint64_t frames, std::uint32_t rate)
    {
        // Without a rate there is no duration to judge, and the division below would not give a
        // finite one.
        if (rate == 0)
            return;
        const double seconds = static_cast<double> (frames) / static_cast<double> (rate);
        // A song of exactly the longest length passes; only a longer one is refused.
        if (! (seconds > sink.longest_seconds))
            return;
        // Fractions of a second are dropped for the message: 45296.7 seconds become 45296, shown
        // as 12:34:56. A limit of 43200 seconds is named as 12 hours.
        const auto whole = static_cast<std::uint64_t> (seconds);
        const auto hours = std::to_string (static_cast<std::uint64_t> (sink.longest_seconds / 3600.0));
        throw SongTooLong (std::string (name) + " lasts " + std::to_string (whole / 3600) + ":" + two_digits (whole / 60 % 60) + ":"
                           + two_digits (whole % 60) + ", longer than the " + hours + " hours Velmora can map. Split it into parts of at most "
                           + hours + " hours and open each.");
    }
} // namespace

// need counts samples over all channels, so it is divided by them to get frames: 10584000 samples
// in 2 channels at 44100 Hz are 5292000 frames, or 120 seconds. When need is absent neither check
// runs, and the length is judged only after the decode, by within_length.
void start_samples (SampleSink& sink, std::string_view name, const PcmAudio& format, std::optional<std::uint64_t> need,
                    bool may_widen, std::uint64_t reserve)
{
    // A song too long is so in any memory: that is said first.
    if (need && format.channels != 0)
        check_length (sink, name, *need / format.channels, format.sampleRate);
    sink.allowance.measure();
    if (need && ! sink.allowance.fits (*need, sink.bytes_per_sample (may_widen)))
        refuse_too_large (name);
    // Room is taken only after both checks, so a refused song reserves nothing.
    sink.reserve (reserve);
}

// Asks the same memory question as start_samples but answers it instead of throwing, and reserves
// nothing.
bool would_fit (SampleSink& sink, std::uint64_t samples, bool may_widen)
{
    sink.allowance.measure();
    return sink.allowance.fits (samples, sink.bytes_per_sample (may_widen));
}

namespace
{
    // A stream whose length nothing told before the decode is judged by what it gave.
    PcmAudio within_length (PcmAudio audio, const SampleSink& sink, std::string_view name)
    {
        // Uses the frames really decoded, so a song that gave no length up front is still held to
        // the limit.
        check_length (sink, name, audio.frames, audio.sampleRate);
        return audio;
    }
} // namespace

PcmAudio read_audio_file (AudioBytes& bytes, std::string_view name, SampleSink& sink)
{
    try
    {
        const auto container = sniff_audio_container (bytes);
        // A stopped or failed read can make the sniff see an empty or unknown container. Throwing
        // here reports the real cause before the switch acts on that guess.
        bytes.throw_if_failed();
        switch (container)
        {
            // refuse_audio always throws, so the cases that call it never run on into the next
            // one.
            case AudioContainer::empty:
                refuse_audio (name, " is empty.");
            case AudioContainer::wav_or_aiff:
                return within_length (read_wav_or_aiff (bytes, name, sink), sink, name);
            case AudioContainer::flac:
                return within_length (read_flac (bytes, name, sink), sink, name);
            case AudioContainer::ogg:
                refuse_audio (name, " is an Ogg file, which is not read. Convert it to WAV or FLAC.");
            case AudioContainer::mp4:
                refuse_audio (name, " is an MP4 or M4A file, which is not read. Convert it to WAV or FLAC.");
            case AudioContainer::mpeg:
                return within_length (read_mp3 (bytes, name, sink), sink, name);
            case AudioContainer::unknown:
                break;
        }
        refuse_audio (name, not_audio);
    }
    catch (const std::bad_alloc&)
    {
        // A long song in little memory must reach the user as a sentence, not as a crash.
        refuse_too_large (name);
    }
    catch (const std::length_error&)
    {
        // A vector asked to grow past its maximum size throws this instead of bad_alloc; to the
        // user both mean the same thing.
        refuse_too_large (name);
    }
    catch (const AudioError&)
    {
        // A stopped read looks to a reader like a file that ends: what it then says is not so.
        if (bytes.was_stopped())
            throw AudioStopped();
        throw;
    }
    catch (const FileError&)
    {
        // A stop outranks a file error too, so the caller sees the stop it asked for.
        if (bytes.was_stopped())
            throw AudioStopped();
        throw;
    }
}

namespace
{
    /** Ends a read once its length has been weighed. */
    struct LengthWeighed
    {
    };

    /** Weighs samples as ExactSink does and keeps none. */
    class WeighingSink final : public SampleSink
    {
    public:
        using SampleSink::SampleSink;

        // A decode that may widen is weighed at the size of a double from the start: a million
        // samples count as 8000000 bytes rather than 4000000.
        std::size_t bytes_per_sample (bool may_widen) const noexcept override { return may_widen ? sizeof (double) : sizeof (float); }
        // Coming from start_samples, this call means that length and memory have both passed, so
        // the decode can end here.
        [[noreturn]] void reserve (std::uint64_t) override { throw LengthWeighed(); }
        // Samples that arrive before any reserve end the run as well, so no stream is decoded in
        // full just to weigh it.
        [[noreturn]] void append (std::span<const double>) override { throw LengthWeighed(); }
        std::uint64_t count() const noexcept override { return 0; }
    };
} // namespace

// Returns quietly both when the audio fits and when it is refused for another reason, so a normal
// return does not mean that the file can be decoded.
void check_audio_fits (AudioBytes& bytes, std::string_view name, unsigned decodes_at_once, double longest_seconds)
{
    WeighingSink sink (decodes_at_once);
    sink.longest_seconds = longest_seconds;
    try
    {
        (void) read_audio_file (bytes, name, sink);
    }
    catch (const LengthWeighed&)
    {
    }
    catch (const TooLargeToDecode&)
    {
        // Handlers are tried in order, so this one and the next must stay above the one for
        // AudioError, which would swallow them if they derive from it.
        throw;
    }
    catch (const SongTooLong&)
    {
        throw;
    }
    catch (const AudioError&)
    {
        // Every other refusal is the decode's to give, in its place.
    }
    catch (const FileError&)
    {
    }
}

PcmAudio read_audio_file (std::span<const unsigned char> bytes, std::string_view name)
{
    MemoryBytes source (bytes);
    PcmAudio audio;
    // The sink is given audio.samples to fill, so audio has to outlive the decode.
    DoubleSink sink (audio.samples);
    auto record = read_audio_file (source, name, sink);
    // The returned record brings the format and frame count; the samples gathered through the sink
    // are moved in without a copy.
    record.samples = std::move (audio.samples);
    return record;
}

PcmAudio read_audio_file (const std::filesystem::path& path, std::string_view name)
{
    // Hashing is off because only the samples are wanted, and a file that cannot be opened throws
    // FileError here, before any decoding.
    FileBytes source (path, false);
    PcmAudio audio;
    DoubleSink sink (audio.samples);
    auto record = read_audio_file (source, name, sink);
    record.samples = std::move (audio.samples);
    return record;
}

} // namespace velmora
