#pragma once

// Where the audio readers take a file's bytes from: a buffer already in memory, or the file
// itself a piece at a time, so that a long song is never held whole as bytes beside its decode.

#include "core/audio/audio_stop.h"
#include "core/hash/sha256.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace velmora
{

/** The bytes of one audio file, read at any position. */
class AudioBytes
{
public:
    virtual ~AudioBytes() = default;

    /** The byte count, fixed when the source was made. */
    [[nodiscard]] virtual std::uint64_t size() const noexcept = 0;

    /** Copies the bytes from `at` on into `out`, as many as it holds or as remain; gives the
        count copied. A file that can no longer be read gives fewer and is marked failed. */
    virtual std::size_t read (std::uint64_t at, std::span<unsigned char> out) noexcept = 0;

    /** The bytes [at, at + count), clipped to the size: straight from memory, or read into
        `scratch`. */
    [[nodiscard]] virtual std::span<const unsigned char> view (std::uint64_t at, std::size_t count,
                                                               std::vector<unsigned char>& scratch);

    /** Throws AudioStopped when a read was stopped, and FileError "<P> could not be read to its
        end." when a read of a file failed. */
    virtual void throw_if_failed() const { throw_if_stopped(); }

    /** Whether the bytes are all in memory already, so that a reader may take them at once. */
    [[nodiscard]] virtual bool in_memory() const noexcept { return false; }

    /** From now on every read first asks `stop`; once it says so, reads give nothing and
        throw_if_failed throws AudioStopped, so that a decode or a scan ends at its next read. */
    void stop_when (StopAsked stop) { stop_asked = std::move (stop); }

    /** Whether a read was stopped. */
    [[nodiscard]] bool was_stopped() const noexcept { return stopped; }

    /** Asks the question now, for work between reads: throws AudioStopped when it says stop. */
    void throw_if_stop_asked()
    {
        if (! stopped && stop_asked && stop_asked())
            stopped = true;
        throw_if_stopped();
    }

protected:
    /** For every read: whether it must give nothing. */
    [[nodiscard]] bool read_must_stop() noexcept
    {
        if (! stopped && stop_asked && stop_asked())
            stopped = true;
        return stopped;
    }

    void throw_if_stopped() const
    {
        if (stopped)
            throw AudioStopped();
    }

private:
    StopAsked stop_asked;
    bool stopped = false;
};

/** Bytes held by the caller. */
class MemoryBytes final : public AudioBytes
{
public:
    explicit MemoryBytes (std::span<const unsigned char> bytes_) noexcept : bytes (bytes_) {}

    std::uint64_t size() const noexcept override { return bytes.size(); }
    std::size_t read (std::uint64_t at, std::span<unsigned char> out) noexcept override;
    std::span<const unsigned char> view (std::uint64_t at, std::size_t count, std::vector<unsigned char>& scratch) override;
    bool in_memory() const noexcept override { return true; }

    std::span<const unsigned char> bytes;
};

/** A file read a piece at a time. With `hash` on it also takes the SHA-256 of the file's bytes
    as they are read, so that a decode reads the file once for its samples and its hash. */
class FileBytes final : public AudioBytes
{
public:
    /** Opens the file. Throws FileError with read_file's sentences ("<P> was not found.", "<P> is
        a folder, not a file.", "<P> cannot be opened for reading."). */
    FileBytes (const std::filesystem::path& path, bool hash);
    ~FileBytes() override;

    FileBytes (const FileBytes&) = delete;
    FileBytes& operator= (const FileBytes&) = delete;

    std::uint64_t size() const noexcept override { return length; }
    std::size_t read (std::uint64_t at, std::span<unsigned char> out) noexcept override;
    void throw_if_failed() const override;

    /** Reads what no read has covered yet in order and gives the SHA-256 of all the file's
        bytes; once, with `hash` on. Throws FileError as throw_if_failed. */
    [[nodiscard]] std::string finish_hash();

private:
    std::size_t read_at (std::uint64_t at, unsigned char* out, std::size_t count) noexcept;

    std::filesystem::path path;
    int fd = -1;
    std::uint64_t length = 0;
    bool read_failed = false;
    std::optional<Sha256> hasher;
    std::uint64_t hashed = 0; ///< the bytes before this have been hashed, in order
};

/** The SHA-256 of a file's bytes, read 1 MiB at a time. Throws FileError as FileBytes does. */
[[nodiscard]] std::string file_bytes_sha256 (const std::filesystem::path& path);

} // namespace velmora
