#pragma once

// PCM RIFF/WAVE files written as a stream of interleaved float samples. The file reaches its
// name only when it is committed, so a failed or abandoned writer leaves no partial file.

#include "core/files/files.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace velmora
{

/** The sample format of a WAV file. A fresh format is 48000 Hz, one channel, 16 bits. */
struct WavFormat
{
    std::uint32_t sample_rate_hz = 48000;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;          ///< 16 or 24
};

/** Where an audio writer streams its samples: begin once, write in blocks, finish. */
class WavSink
{
public:
    virtual ~WavSink();

    /** Starts a file of exactly `frames` frames in `format`. @throws ExportError, FileError */
    virtual void begin (const WavFormat& format, std::uint64_t frames) = 0;

    /** Writes interleaved samples (channel after channel within a frame), whole frames only,
        and gives the frames they make: samples.size() / channels.
        @throws ExportError, FileError */
    virtual std::uint64_t write (std::span<const float> samples) = 0;

    /** Checks that the frames promised to begin have arrived. @throws ExportError */
    virtual void finish() = 0;
};

/** The 44 header bytes of a PCM WAV file of `frames` frames, all numbers little-endian.
    @throws ExportError "A WAV file is written with 16 or 24 bits, not <bits>.", "A WAV file
            needs at least one channel and a sample rate.", or "The audio is too long for one
            WAV file (more than 4 GB). Choose 16 bits, mono, or a lower sample rate." when the
            data size + 36 would not fit 32 bits. */
[[nodiscard]] std::array<unsigned char, 44> wav_header (const WavFormat& format, std::uint64_t frames);

/** Appends each sample as a two's complement integer of `bits` (16 or 24) bits, lowest byte
    first: x x 32768 (x x 8388608 for 24 bits) rounded half away from zero, 0 for a NaN or
    infinite sample, clamped to the integer range. */
void append_pcm (std::span<const float> samples, std::uint16_t bits, std::vector<unsigned char>& bytes);

/** The same conversion into `out`, which has room for samples.size() x bits / 8 bytes. */
void write_pcm (std::span<const float> samples, std::uint16_t bits, unsigned char* out);

/** The audio plans' check of a sample width.
    @throws ExportError "An audio file is written with 16 or 24 bits, not <bits>." */
void check_audio_bits (unsigned bits);

/** The audio plans' check of a sample rate.
    @throws ExportError "The sample rate <rate> Hz is not one an audio file is written at." for a
            rate below 8000 or above 384000. */
void check_audio_rate (std::uint32_t rate_hz);

/** A WAV file written through a temporary file beside its target (velmora::OutputFile).
    Destroying it before commit removes the temporary file and leaves the target as it was. */
class WavFileSink final : public WavSink
{
public:
    /** Opens the temporary file for `path`; default format, no frames yet. @throws FileError */
    explicit WavFileSink (const std::filesystem::path& path);
    ~WavFileSink() override;

    WavFileSink (const WavFileSink&) = delete;
    WavFileSink& operator= (const WavFileSink&) = delete;

    /** Keeps the format and the frame count and writes the header; a refused header (see
        wav_header) leaves the file empty. @throws ExportError, FileError */
    void begin (const WavFormat& format, std::uint64_t frames) override;

    /** Converts the samples at the format's bit depth and writes them; gives samples.size() /
        channels, which is added to the frames written.
        @throws ExportError "The WAV file got <count> samples, which is not a whole number of
                frames of <channels> channels." before anything is written; FileError */
    std::uint64_t write (std::span<const float> samples) override;

    /** @throws ExportError "The WAV file got <written> frames where <declared> were said." when
        the counts differ; then writes what is still buffered. @throws FileError. The file is not
        in place yet. */
    void finish() override;

    /** Puts the finished file in place under its name. @throws FileError */
    void commit();

private:
    /** Samples are converted into one large buffer and written when it is full, so that a long
        file costs few writes. */
    static constexpr std::size_t sink_buffer_bytes = std::size_t { 1 } << 20;

    void flush();

    OutputFile output;
    WavFormat format;
    std::uint64_t frames_declared = 0;
    std::uint64_t frames_written = 0;
    std::unique_ptr<unsigned char[]> buffer; // made by the first write
    std::size_t filled = 0;
};

} // namespace velmora
