#include "core/audio/audio_file.h"

#include "core/audio/audio_container.h"
#include "core/audio/decode_memory.h"
#include "core/audio/format_readers.h"

#include <new>
#include <stdexcept>
#include <string>

namespace velmora
{

void refuse_audio (std::string_view name, std::string_view text)
{
    throw AudioError (std::string (name) + std::string (text));
}

void check_complete (std::uint64_t frames_read, std::uint64_t frames_declared, std::string_view name)
{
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

void start_samples (SampleSink& sink, std::string_view name, std::optional<std::uint64_t> need, std::uint64_t reserve)
{
    if (need)
        refuse_if_too_large (*need, sink.bytes_per_sample(), name);
    sink.reserve (reserve);
}

PcmAudio read_audio_file (AudioBytes& bytes, std::string_view name, SampleSink& sink)
{
    try
    {
        const auto container = sniff_audio_container (bytes);
        bytes.throw_if_failed();
        switch (container)
        {
            case AudioContainer::empty:
                refuse_audio (name, " is empty.");
            case AudioContainer::wav_or_aiff:
                return read_wav_or_aiff (bytes, name, sink);
            case AudioContainer::flac:
                return read_flac (bytes, name, sink);
            case AudioContainer::ogg:
                refuse_audio (name, " is an Ogg file, which is not read. Convert it to WAV or FLAC.");
            case AudioContainer::mp4:
                refuse_audio (name, " is an MP4 or M4A file, which is not read. Convert it to WAV or FLAC.");
            case AudioContainer::mpeg:
                return read_mp3 (bytes, name, sink);
            case AudioContainer::unknown:
                break;
        }
        refuse_audio (name, not_audio);
    }
    catch (const std::bad_alloc&)
    {
        // A long song in little memory must reach the user as a sentence, not as a crash.
        refuse_audio (name, too_large_to_decode);
    }
    catch (const std::length_error&)
    {
        refuse_audio (name, too_large_to_decode);
    }
}

PcmAudio read_audio_file (std::span<const unsigned char> bytes, std::string_view name)
{
    MemoryBytes source (bytes);
    PcmAudio audio;
    DoubleSink sink (audio.samples);
    auto record = read_audio_file (source, name, sink);
    record.samples = std::move (audio.samples);
    return record;
}

PcmAudio read_audio_file (const std::filesystem::path& path, std::string_view name)
{
    FileBytes source (path, false);
    PcmAudio audio;
    DoubleSink sink (audio.samples);
    auto record = read_audio_file (source, name, sink);
    record.samples = std::move (audio.samples);
    return record;
}

} // namespace velmora
