#include "core/audio/format_readers.h"

#include "core/audio/audio_container.h"
#include "core/audio/data_chunk.h"
#include "core/audio/flac_length.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace velmora
{

namespace
{
    constexpr sf_count_t block_frames = 16384;

    // A header's frame count is only a claim. Reserve no more than the bytes could plausibly
    // carry: PCM never packs more than one sample into a byte and FLAC music seldom more than
    // two; a stream that does (long silence, say) grows its list as it decodes.
    constexpr std::uint64_t most_samples_reserved_per_byte = 4;

    /** One byte as libsndfile is shown it: (byte AND keep) OR value. */
    struct BytePatch
    {
        std::uint64_t at = 0;
        unsigned char keep = 0;
        unsigned char value = 0;
    };

    // libsndfile reads a header a few bytes at a time; those reads are served from a block read
    // ahead, so that a header of many small chunks costs a read of the file per block.
    constexpr std::size_t small_read_bytes = 4096;
    constexpr std::size_t read_ahead_bytes = std::size_t { 1 } << 16;

    /** The file's bytes from `base` on, as libsndfile's virtual I/O sees them, with the size
        fields that say nothing of a stream's length shown as ones libsndfile reads to the end of
        the file: a WAV data size of 0 as 0xFFFFFFFF (libsndfile reads a WAV of that placeholder
        as far as its data goes but one of 0 as holding nothing, where other tools read the
        audio that follows), an RF64 data size of 0 as the bytes that follow, a FLAC total that
        its last frame shows too small as 0 (length unknown). */
    struct ByteStream
    {
        AudioBytes& bytes;
        std::uint64_t base = 0;
        sf_count_t position = 0;
        std::vector<BytePatch> patches {};
        std::vector<unsigned char> ahead {};
        std::uint64_t ahead_at = 0;

        sf_count_t size() const noexcept { return static_cast<sf_count_t> (bytes.size() - base); }

        /** Copies `count` bytes from `at` (from the file's first byte) into `out`. */
        std::size_t read (std::uint64_t at, unsigned char* out, std::size_t count)
        {
            if (count >= small_read_bytes)
                return bytes.read (at, { out, count });
            if (at < ahead_at || at + count > ahead_at + ahead.size())
            {
                ahead.resize (read_ahead_bytes);
                ahead_at = at;
                ahead.resize (bytes.read (at, ahead));
            }
            const auto got = std::min<std::uint64_t> (count, ahead_at + ahead.size() - std::min (at, ahead_at + ahead.size()));
            std::copy_n (ahead.begin() + static_cast<std::ptrdiff_t> (at - ahead_at), got, out);
            return static_cast<std::size_t> (got);
        }
    };

    sf_count_t stream_length (void* user) { return static_cast<ByteStream*> (user)->size(); }

    sf_count_t stream_seek (sf_count_t offset, int whence, void* user)
    {
        auto& stream = *static_cast<ByteStream*> (user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? stream.position : stream.size();
        if (offset < -base || offset > stream.size() - base)
            return -1;
        stream.position = base + offset;
        return stream.position;
    }

    sf_count_t stream_read (void* destination, sf_count_t count, void* user)
    {
        auto& stream = *static_cast<ByteStream*> (user);
        const auto n = std::clamp<sf_count_t> (count, 0, stream.size() - stream.position);
        if (n <= 0)
            return 0;
        const auto from = stream.base + static_cast<std::uint64_t> (stream.position);
        auto* out = static_cast<unsigned char*> (destination);
        const auto got = stream.read (from, out, static_cast<std::size_t> (n));
        for (const auto& patch : stream.patches)
            if (patch.at >= from && patch.at < from + got)
                out[patch.at - from] = static_cast<unsigned char> ((out[patch.at - from] & patch.keep) | patch.value);
        stream.position += static_cast<sf_count_t> (got);
        return static_cast<sf_count_t> (got);
    }

    sf_count_t stream_write (const void*, sf_count_t, void*) { return 0; }

    sf_count_t stream_tell (void* user) { return static_cast<ByteStream*> (user)->position; }

    /** An open libsndfile reader, closed on every way out. */
    class SoundFile
    {
    public:
        SoundFile (AudioBytes& bytes, std::uint64_t base, std::vector<BytePatch> patches)
            : stream { bytes, base, 0, std::move (patches) }
        {
            io = { stream_length, stream_seek, stream_read, stream_write, stream_tell };
            handle = sf_open_virtual (&io, SFM_READ, &info, &stream);
        }

        ~SoundFile()
        {
            if (handle != nullptr)
                sf_close (handle);
        }

        SoundFile (const SoundFile&) = delete;
        SoundFile& operator= (const SoundFile&) = delete;

        ByteStream stream;
        SF_VIRTUAL_IO io {};
        SF_INFO info {};
        SNDFILE* handle = nullptr;
    };

    bool is_wav_or_aiff (int format) noexcept
    {
        switch (format & SF_FORMAT_TYPEMASK)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX:
            case SF_FORMAT_RF64:
            case SF_FORMAT_W64:
            case SF_FORMAT_AIFF:
                return true;
            default:
                return false;
        }
    }

    bool is_integer_pcm (int format) noexcept
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
                return true;
            default:
                return false;
        }
    }

    /** Reads every frame with `read` (one of libsndfile's frame readers) in blocks through one
        buffer, handing on each sample times `scale`. */
    template <typename Sample, typename Reader>
    void read_all (SoundFile& file, SampleSink& sink, Reader read, double scale)
    {
        const auto channels = static_cast<std::size_t> (file.info.channels);
        std::vector<Sample> block (static_cast<std::size_t> (block_frames) * channels);
        std::vector<double> scaled (block.size());
        for (;;)
        {
            file.stream.bytes.throw_if_stop_asked();
            const sf_count_t frames = read (file.handle, block.data(), block_frames);
            if (frames <= 0)
                break;
            const auto count = static_cast<std::size_t> (frames) * channels;
            for (std::size_t i = 0; i < count; ++i)
                scaled[i] = static_cast<double> (block[i]) * scale;
            sink.append ({ scaled.data(), count });
        }
    }

    /** Bytes per sample of an encoding that stores every sample at one width, else 0. */
    std::uint64_t fixed_sample_bytes (int format) noexcept
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_ULAW:
            case SF_FORMAT_ALAW:
                return 1;
            case SF_FORMAT_PCM_16:
                return 2;
            case SF_FORMAT_PCM_24:
                return 3;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
                return 4;
            case SF_FORMAT_DOUBLE:
                return 8;
            default:
                return 0;
        }
    }

    /** What libsndfile made of a file: the audio, the frame count it reported before reading and
        its format code. */
    struct Decoded
    {
        PcmAudio audio;
        sf_count_t declared_frames = 0;
        int format = 0;
    };

    bool is_flac (int format) noexcept { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC; }

    std::uint64_t saturating_product (std::uint64_t a, std::uint64_t b) noexcept
    {
        std::uint64_t product = 0;
        return __builtin_mul_overflow (a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
    }

    /** The most frames a FLAC stream of this many bytes can hold: every frame takes at least a
        6-byte header, a byte a channel and a 2-byte check, and holds at most the largest block
        its stream information names. Nothing when that block size is not there. A total
        declared beyond it is a damaged header, not a song too large for memory. */
    std::optional<std::uint64_t> flac_frames_bound (AudioBytes& bytes, std::uint64_t base, std::uint32_t channels)
    {
        // "fLaC", the metadata block header, then the least and the largest block size.
        std::vector<unsigned char> scratch;
        const auto info = bytes.view (base, 12, scratch);
        if (info.size() < 12 || (info[4] & 0x7F) != 0)
            return std::nullopt;
        const std::uint64_t largest_block = static_cast<std::uint64_t> (info[10]) << 8 | info[11];
        if (largest_block == 0)
            return std::nullopt;
        const std::uint64_t least_frame_bytes = 8 + std::uint64_t { channels };
        const std::uint64_t stream_bytes = bytes.size() - base;
        return saturating_product ((stream_bytes + least_frame_bytes - 1) / least_frame_bytes, largest_block);
    }

    /** What a reader knows of a stream's length before libsndfile opens it. */
    struct LengthHints
    {
        std::optional<PlaceholderData> placeholder {}; ///< a WAV or RF64 data size that says nothing of its length
        FlacTail flac_tail {};                         ///< a FLAC's last frame
        std::vector<BytePatch> patches {};
    };

    /** The samples a stream holds as far as its header or the file tells: a FLAC's total as far
        as its last frame and its bytes bear it out (a total of 0, length unknown, is given by
        libsndfile as the largest count), a WAV data size that is a placeholder from the bytes
        up to the end of the file. Nothing when neither tells. */
    std::optional<std::uint64_t> samples_needed (SoundFile& file, std::uint64_t base, const LengthHints& hints)
    {
        AudioBytes& bytes = file.stream.bytes;
        const auto channels = static_cast<std::uint32_t> (file.info.channels);
        const auto declared = static_cast<std::uint64_t> (std::max<sf_count_t> (file.info.frames, 0));
        if (is_flac (file.info.format))
        {
            const auto bound = flac_frames_bound (bytes, base, channels);
            auto frames = hints.flac_tail.frames;
            if (frames && bound)
                frames = std::min (*frames, *bound);
            if (file.info.frames != std::numeric_limits<sf_count_t>::max())
                frames = std::min (declared, frames ? *frames : bound.value_or (declared));
            return frames ? std::optional (saturating_product (*frames, channels)) : std::nullopt;
        }
        auto frames = declared;
        const auto frame_bytes = fixed_sample_bytes (file.info.format) * channels;
        if (hints.placeholder && frame_bytes != 0 && hints.placeholder->body_at < bytes.size())
            frames = std::max (frames, (bytes.size() - hints.placeholder->body_at) / frame_bytes);
        return saturating_product (frames, channels);
    }

    /** Opens the bytes from `base` on, refusing them with `refusal` unless libsndfile reads them
        as a container `accepted` allows, and hands all frames to the sink with the reader the
        sample format calls for. `check_header`, when given, judges the stream as libsndfile
        opened it before the first sample is decoded. */
    template <typename CheckHeader>
    Decoded read_with_sndfile (AudioBytes& bytes, std::uint64_t base, std::string_view name, std::string_view refusal,
                               bool (*accepted) (int), SampleSink& sink, LengthHints hints, CheckHeader check_header)
    {
        SoundFile file (bytes, base, std::move (hints.patches));
        bytes.throw_if_failed();
        if (file.handle == nullptr || ! accepted (file.info.format))
            refuse_audio (name, refusal);
        if (file.info.channels <= 0)
            refuse_audio (name, holds_no_audio);
        check_header (file.info);

        Decoded decoded;
        decoded.format = file.info.format;
        decoded.declared_frames = file.info.frames;
        PcmAudio& audio = decoded.audio;
        audio.channels = static_cast<std::uint32_t> (file.info.channels);
        audio.sampleRate = static_cast<std::uint32_t> (std::max (file.info.samplerate, 0));
        audio.decoder = sf_version_string();

        // 32-bit integers and doubles are seldom all exact floats.
        const int subformat = file.info.format & SF_FORMAT_SUBMASK;
        const bool may_widen = subformat == SF_FORMAT_PCM_32 || subformat == SF_FORMAT_DOUBLE;
        const auto need = samples_needed (file, base, hints);
        const auto declared = static_cast<std::uint64_t> (std::max<sf_count_t> (decoded.declared_frames, 0));
        const std::uint64_t stream_bytes = bytes.size() - base;
        const auto reserve = std::min ({ saturating_product (declared, audio.channels), saturating_product (stream_bytes, most_samples_reserved_per_byte),
                                         need.value_or (std::numeric_limits<std::uint64_t>::max()) });
        start_samples (sink, name, audio, need, may_widen, reserve);

        constexpr double two_to_minus_31 = 1.0 / 2147483648.0;
        constexpr double two_to_minus_15 = 1.0 / 32768.0;
        if (is_flac (file.info.format) || is_integer_pcm (file.info.format))
            read_all<int> (file, sink, sf_readf_int, two_to_minus_31);
        else if (subformat == SF_FORMAT_DOUBLE)
            read_all<double> (file, sink, sf_readf_double, 1.0);
        else if (subformat == SF_FORMAT_FLOAT)
            read_all<float> (file, sink, sf_readf_float, 1.0);
        else
            // libsndfile decodes A-law and µ-law with the correct sign in AIFF as in WAV, so no
            // sign is turned here.
            read_all<short> (file, sink, sf_readf_short, two_to_minus_15);
        bytes.throw_if_failed();

        audio.frames = sink.count() / audio.channels;
        return decoded;
    }

    /** The patches that show `count` bytes from `at` on as the little-endian number `value`. */
    void patch_number (std::vector<BytePatch>& patches, std::uint64_t at, std::size_t count, std::uint64_t value)
    {
        for (std::size_t k = 0; k < count; ++k)
            patches.push_back ({ at + k, 0, static_cast<unsigned char> (k < 8 ? value >> (8 * k) : 0) });
    }

    /** The total of a FLAC's stream information (36 bits from byte 13 of the block at `base` + 8):
        0 when it says the length is unknown or cannot be read. */
    std::uint64_t flac_declared_total (AudioBytes& bytes, std::uint64_t base)
    {
        std::vector<unsigned char> scratch;
        const auto info = bytes.view (base, 26, scratch);
        if (info.size() < 26 || (info[4] & 0x7F) != 0)
            return 0;
        std::uint64_t total = info[21] & 0x0F;
        for (std::size_t k = 22; k < 26; ++k)
            total = total << 8 | info[k];
        return total;
    }
} // namespace

PcmAudio read_wav_or_aiff (AudioBytes& bytes, std::string_view name, SampleSink& sink)
{
    const auto chunk = find_data_chunk (bytes);
    bytes.throw_if_failed();
    LengthHints hints;
    hints.placeholder = chunk.placeholder;
    if (chunk.placeholder && chunk.placeholder->size_bytes == 8)
        // The data of an RF64 whose data size is 0 runs to the end of the file, as a WAV's does.
        patch_number (hints.patches, chunk.placeholder->size_at, 8, bytes.size() - chunk.placeholder->body_at);
    else if (chunk.placeholder && chunk.placeholder->size == 0)
        patch_number (hints.patches, chunk.placeholder->size_at, 4, 0xFFFFFFFF);

    // libsndfile trims a data size that runs past the end of the file to what is there, so the
    // declared size is read from the chunks. A final frame the size ends inside is declared only
    // in part and is neither read nor counted. A size beyond what the file holds is known before
    // a sample is decoded.
    std::uint64_t frame_bytes = 0;
    const auto declared_frames = [&] (const SF_INFO& info) -> std::optional<std::uint64_t> {
        frame_bytes = fixed_sample_bytes (info.format) * static_cast<std::uint64_t> (std::max (info.channels, 0));
        if (! chunk.declared_bytes || frame_bytes == 0)
            return std::nullopt;
        return *chunk.declared_bytes / frame_bytes;
    };
    const auto check_header = [&] (const SF_INFO& info) {
        const auto declared = declared_frames (info);
        const auto holds = static_cast<std::uint64_t> (std::max<sf_count_t> (info.frames, 0));
        if (declared && *declared > holds)
            check_complete (holds, *declared, name);
    };
    auto decoded = read_with_sndfile (bytes, 0, name, " cannot be read as audio: it is not a WAV or AIFF file libsndfile knows.",
                                      is_wav_or_aiff, sink, std::move (hints), check_header);
    const auto frames_declared = chunk.declared_bytes && frame_bytes != 0 ? *chunk.declared_bytes / frame_bytes : 0;
    if (frames_declared > decoded.audio.frames)
        check_complete (decoded.audio.frames, frames_declared, name);
    check_has_audio (decoded.audio, name);
    return std::move (decoded.audio);
}

PcmAudio read_flac (AudioBytes& bytes, std::string_view name, SampleSink& sink)
{
    // libsndfile skips an ID3v2 tag by its header alone and lands short of "fLaC" when the tag
    // ends in a footer, so it is given the stream that follows the whole tag.
    std::vector<unsigned char> scratch;
    const auto tag_length = std::min<std::uint64_t> (id3v2_tag_length (bytes.view (0, 10, scratch)), bytes.size());

    // A total is only a claim: the checked last frame says how far the stream really goes. A
    // stream that goes further than its total is read to its end within the allowance, as one of
    // unknown length is (libsndfile would stop at the total and drop the rest without a word);
    // a total beyond the last frame is weighed by that frame, so that it is found damaged, not
    // too large to decode.
    LengthHints hints;
    hints.flac_tail = measure_flac_tail (bytes, tag_length);
    bytes.throw_if_failed();
    const std::uint64_t total = flac_declared_total (bytes, tag_length);
    const auto& last_frame = hints.flac_tail.frames;
    if (hints.flac_tail.verified && last_frame && total != 0 && *last_frame > total)
    {
        hints.patches.push_back ({ tag_length + 21, 0xF0, 0 });
        patch_number (hints.patches, tag_length + 22, 4, 0);
    }
    const bool read_past_total = ! hints.patches.empty();
    auto decoded = read_with_sndfile (bytes, tag_length, name, " cannot be read as audio: it is not a FLAC file libsndfile knows.",
                                      is_flac, sink, std::move (hints), [] (const SF_INFO&) {});
    const std::uint64_t frames = decoded.audio.frames;
    if (read_past_total)
    {
        if (frames < total)
            check_complete (frames, total, name);
    }
    else if (const sf_count_t declared = decoded.declared_frames; declared > 0 && declared != std::numeric_limits<sf_count_t>::max())
    {
        // libsndfile reports a stream information total of 0 (length unknown) as the largest count.
        check_complete (frames, static_cast<std::uint64_t> (declared), name);
    }
    check_has_audio (decoded.audio, name);
    return std::move (decoded.audio);
}

} // namespace velmora
