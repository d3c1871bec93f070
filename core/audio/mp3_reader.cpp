#include "core/audio/format_readers.h"

#include "core/audio/audio_container.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

namespace
{
    constexpr std::size_t block_frames = 16384;
    constexpr std::size_t feed_bytes = 262144;

    // The usual MPEG layer III decoder delay, assumed when a file does not declare its own.
    constexpr std::uint64_t assumed_delay_frames = 529;

    /** A libmpg123 decoder in feed mode, deleted on every way out. */
    class Mpg123Decoder
    {
    public:
        Mpg123Decoder()
        {
            int error = MPG123_OK;
            handle = mpg123_new (nullptr, &error);
            if (handle == nullptr && error == MPG123_OUT_OF_MEM)
                throw std::bad_alloc();
        }

        ~Mpg123Decoder()
        {
            if (handle != nullptr)
                mpg123_delete (handle);
        }

        Mpg123Decoder (const Mpg123Decoder&) = delete;
        Mpg123Decoder& operator= (const Mpg123Decoder&) = delete;

        /** Sets the decoder up for 32-bit float output at any rate in mono or stereo, quiet, with
            its gapless trimming (the delay and padding a LAME tag declares) on. */
        bool configure() noexcept
        {
            if (handle == nullptr)
                return false;
            if (mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0) != MPG123_OK
                || mpg123_format_none (handle) != MPG123_OK)
                return false;
            const long* rates = nullptr;
            std::size_t rate_count = 0;
            mpg123_rates (&rates, &rate_count);
            for (std::size_t i = 0; i < rate_count; ++i)
                if (mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
                    return false;
            return mpg123_open_feed (handle) == MPG123_OK;
        }

        long state (mpg123_state key) const noexcept
        {
            long value = -1;
            double unused = 0.0;
            if (mpg123_getstate (handle, key, &value, &unused) != MPG123_OK)
                return -1;
            return value;
        }

        mpg123_handle* handle = nullptr;
    };

    /** What the decoder tells of the stream at its first format. */
    struct StreamStart
    {
        long rate = 0;
        int channels = 0;
        std::uint64_t delay_frames = 0; ///< 0 when the file declares none
        bool delay_declared = false;
        std::int64_t declared_frames = -1; ///< after the declared delay and padding; -1 when unknown
    };

    StreamStart read_stream_start (const Mpg123Decoder& decoder)
    {
        StreamStart start;
        int encoding = 0;
        if (mpg123_getformat (decoder.handle, &start.rate, &start.channels, &encoding) != MPG123_OK
            || encoding != MPG123_ENC_FLOAT_32 || start.rate <= 0 || start.channels <= 0)
            return {};

        // libmpg123 leaves out the encoder delay plus its own decoder delay at the start, and the
        // padding at the end, when a LAME tag declares them: that sum is the frames dropped.
        const long encoder_delay = decoder.state (MPG123_ENC_DELAY);
        if (encoder_delay >= 0)
        {
            start.delay_declared = true;
            const long decoder_delay = std::max (decoder.state (MPG123_DEC_DELAY), 0L);
            start.delay_frames = static_cast<std::uint64_t> (encoder_delay) + static_cast<std::uint64_t> (decoder_delay);
        }

        // Fed from memory, the decoder has no file size to guess a length from: a length here
        // comes from an Info frame, already less the declared delay and padding.
        const off_t length = mpg123_length (decoder.handle);
        if (length > 0)
            start.declared_frames = length;
        return start;
    }

    // No MPEG audio frame holds more than 64 frames of samples a byte (the smallest free-format
    // frames come near 55): a declared length beyond that is a damaged Info frame, which the
    // completeness check names, not a song too large for memory.
    constexpr std::uint64_t most_frames_per_byte = 64;

    /** The samples the Info frame declares, as far as the bytes can hold them; nothing without
        one. */
    std::optional<std::uint64_t> declared_samples (const StreamStart& start, std::uint64_t file_bytes)
    {
        if (start.declared_frames < 0)
            return std::nullopt;
        const auto frames = std::min (static_cast<std::uint64_t> (start.declared_frames), file_bytes * most_frames_per_byte);
        return frames * static_cast<std::uint64_t> (start.channels);
    }

    /** The file's bytes as libmpg123's own reader sees them, for a scan: it asks for a few
        bytes at a time, so they are read a megabyte ahead. */
    struct ScanStream
    {
        AudioBytes& bytes;
        std::uint64_t position = 0;
        std::vector<unsigned char> ahead {};
        std::uint64_t ahead_at = 0;
    };

    constexpr std::size_t scan_ahead_bytes = std::size_t { 1 } << 20;

    ssize_t scan_read (void* user, void* out, std::size_t count)
    {
        auto& stream = *static_cast<ScanStream*> (user);
        auto* destination = static_cast<unsigned char*> (out);
        std::size_t done = 0;
        while (done < count && stream.position < stream.bytes.size())
        {
            if (stream.position < stream.ahead_at || stream.position >= stream.ahead_at + stream.ahead.size())
            {
                stream.ahead.resize (scan_ahead_bytes);
                stream.ahead_at = stream.position;
                stream.ahead.resize (stream.bytes.read (stream.position, stream.ahead));
                if (stream.ahead.empty())
                    break;
            }
            const auto offset = static_cast<std::size_t> (stream.position - stream.ahead_at);
            const auto n = std::min (count - done, stream.ahead.size() - offset);
            std::copy_n (stream.ahead.begin() + static_cast<std::ptrdiff_t> (offset), n, destination + done);
            done += n;
            stream.position += n;
        }
        return static_cast<ssize_t> (done);
    }

    off_t scan_seek (void* user, off_t offset, int whence)
    {
        auto& stream = *static_cast<ScanStream*> (user);
        const auto size = static_cast<off_t> (stream.bytes.size());
        const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off_t> (stream.position) : size;
        if (offset < -base || offset > size - base)
            return -1;
        stream.position = static_cast<std::uint64_t> (base + offset);
        return base + offset;
    }

    /** The frames of samples the file holds, counted by libmpg123 from its frame headers without
        decoding a sample; nothing when it cannot count them. The length of a stream without an
        Info frame, which its bytes alone bound only to a few dozen samples a byte. */
    std::optional<std::uint64_t> scanned_frames (AudioBytes& bytes)
    {
        const Mpg123Decoder scanner;
        if (scanner.handle == nullptr || mpg123_param (scanner.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK
            || mpg123_replace_reader_handle (scanner.handle, scan_read, scan_seek, nullptr) != MPG123_OK)
            return std::nullopt;
        ScanStream stream { bytes };
        if (mpg123_open_handle (scanner.handle, &stream) != MPG123_OK)
            return std::nullopt;
        std::optional<std::uint64_t> frames;
        if (mpg123_scan (scanner.handle) == MPG123_OK)
            if (const off_t length = mpg123_length (scanner.handle); length > 0)
                frames = static_cast<std::uint64_t> (length);
        mpg123_close (scanner.handle);
        bytes.throw_if_failed();
        return frames;
    }

    /** The bytes of MPEG audio the Info (or Xing) frame at the start of the stream says it
        spans, that frame included; nothing when the first frame carries no such count. */
    std::optional<std::uint64_t> info_frame_bytes (AudioBytes& bytes)
    {
        std::vector<unsigned char> scratch;
        const std::uint64_t start = id3v2_tag_length (bytes.view (0, 10, scratch));
        const auto frame = bytes.view (start, 64, scratch);
        if (frame.size() < 64 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0 || ((frame[1] >> 1) & 3) != 1)
            return std::nullopt;
        const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
        const bool mono = (frame[3] >> 6) == 3;
        const std::size_t side_info = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const std::size_t crc = (frame[1] & 1) == 0 ? 2 : 0;
        const auto tag = frame.subspan (4 + crc + side_info);
        const auto number_at = [&] (std::size_t at) {
            return std::uint64_t { tag[at] } << 24 | std::uint64_t { tag[at + 1] } << 16 | std::uint64_t { tag[at + 2] } << 8 | tag[at + 3];
        };
        const bool named = std::equal (tag.begin(), tag.begin() + 4, "Info") || std::equal (tag.begin(), tag.begin() + 4, "Xing");
        if (! named || (tag[7] & 2) == 0)
            return std::nullopt;
        return number_at ((tag[7] & 1) != 0 ? 12 : 8);
    }

    // Tags after the audio (ID3v1, APE, Lyrics3) take a few kilobytes; what the Info frame leaves
    // out beyond that is more audio, as in files joined end to end, whose first Info frame
    // speaks for the first file alone.
    constexpr std::uint64_t trailing_tag_bytes = 65536;

    /** Whether the file holds clearly more than its Info frame says the MPEG audio spans. */
    bool holds_more_than_info (AudioBytes& bytes)
    {
        const auto spanned = info_frame_bytes (bytes);
        bytes.throw_if_failed();
        return spanned && bytes.size() > *spanned + *spanned / 64 + trailing_tag_bytes;
    }

    std::uint64_t saturating_product (std::uint64_t a, std::uint64_t b) noexcept
    {
        std::uint64_t product = 0;
        return __builtin_mul_overflow (a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
    }
} // namespace

PcmAudio read_mp3 (AudioBytes& bytes, std::string_view name, SampleSink& sink)
{
    Mpg123Decoder decoder;
    if (! decoder.configure())
        refuse_audio (name, not_audio);

    PcmAudio audio;
    StreamStart start;
    std::uint64_t to_drop = 0;
    std::uint64_t frames_counted = 0;
    // libmpg123 gives at most two channels.
    std::vector<float> block (block_frames * 2);
    std::vector<double> widened (block.size());
    // The decoder copies what it is fed, so a file is fed a piece at a time as it asks for more;
    // bytes already in memory go in at once.
    std::vector<unsigned char> scratch;
    const std::size_t piece_bytes = bytes.in_memory() ? static_cast<std::size_t> (bytes.size()) : feed_bytes;
    std::uint64_t fed = 0;

    for (;;)
    {
        bytes.throw_if_stop_asked();
        std::size_t done = 0;
        const auto capacity = block_frames * std::max<std::size_t> (audio.channels, 1) * sizeof (float);
        const int result = mpg123_read (decoder.handle, block.data(), capacity, &done);
        if (result == MPG123_NEW_FORMAT)
        {
            const auto next = read_stream_start (decoder);
            if (start.channels == 0)
            {
                start = next;
                if (start.channels == 0)
                    refuse_audio (name, not_audio);
                audio.channels = static_cast<std::uint32_t> (start.channels);
                audio.sampleRate = static_cast<std::uint32_t> (start.rate);
                audio.decoder = "libmpg123-" VELMORA_MPG123_VERSION;
                audio.decoderOffsetSamples = static_cast<std::int64_t> (start.delay_declared ? start.delay_frames : assumed_delay_frames);
                audio.timingVerified = start.delay_declared;
                to_drop = start.delay_declared ? 0 : assumed_delay_frames;
                const auto channels = static_cast<std::uint64_t> (start.channels);
                auto need = declared_samples (start, bytes.size());
                if (need ? holds_more_than_info (bytes)
                         : ! would_fit (sink, saturating_product (bytes.size(), most_frames_per_byte * channels), false))
                    if (const auto frames = scanned_frames (bytes))
                        need = std::max (need.value_or (0), saturating_product (*frames, channels));
                start_samples (sink, name, audio, need, false, need.value_or (0));
            }
            else if (next.channels != start.channels || next.rate != start.rate)
            {
                // Samples of another layout cannot join the interleaved list.
                refuse_audio (name, not_audio);
            }
            continue;
        }
        if (result != MPG123_OK && result != MPG123_DONE && result != MPG123_NEED_MORE)
        {
            // A decoder error before any audio means the bytes are not MPEG audio after all; one
            // later ends the stream, and the completeness check judges what was read.
            if (start.channels == 0)
                refuse_audio (name, not_audio);
            break;
        }

        const std::uint64_t frames = done / sizeof (float) / (audio.channels == 0 ? 1 : audio.channels);
        frames_counted += frames;
        const std::uint64_t dropped = std::min (frames, to_drop);
        to_drop -= dropped;
        const auto first = static_cast<std::size_t> (dropped * audio.channels);
        const auto last = static_cast<std::size_t> (frames * audio.channels);
        std::copy (block.begin() + static_cast<std::ptrdiff_t> (first), block.begin() + static_cast<std::ptrdiff_t> (last),
                   widened.begin());
        sink.append ({ widened.data(), last - first });

        if (result == MPG123_NEED_MORE && fed < bytes.size())
        {
            const auto piece = bytes.view (fed, piece_bytes, scratch);
            bytes.throw_if_failed();
            fed += piece.size();
            if (piece.empty() || mpg123_feed (decoder.handle, piece.data(), piece.size()) != MPG123_OK)
                refuse_audio (name, not_audio);
            continue;
        }
        if (result != MPG123_OK)
            break;
    }

    if (start.channels == 0)
        refuse_audio (name, not_audio);
    audio.frames = sink.count() / audio.channels;
    // A stream that holds more than its Info frame declares (files joined end to end) is read to
    // its end within the allowance; one that holds less is damaged.
    if (start.declared_frames >= 0 && frames_counted < static_cast<std::uint64_t> (start.declared_frames))
        check_complete (frames_counted, static_cast<std::uint64_t> (start.declared_frames), name);
    check_has_audio (audio, name);
    return audio;
}

} // namespace velmora
