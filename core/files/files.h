#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** Raised by every file operation here when a file cannot be written or read. Its text is one
    complete sentence for the user naming the file and what went wrong. */
class FileError : public std::runtime_error
{
public:
    explicit FileError (const std::string& message) : std::runtime_error (message) {}
};

/** Writes the bytes to a new temporary file beside `path` (the path's text, ".", eight hex digits,
    ".tmp") and renames it onto `path`, replacing what stood there. With `durable` the file is
    synced to the disk before the rename, the rename is retried briefly on transient errors, and
    the folder is synced after it. No temporary file is left behind on any path, and every write,
    before it starts and again after a success, removes the temporary files of `path` that killed
    writers left (unchanged for a minute and held by no writer), so that they cannot fill the disk.
    Throws FileError (the text conversions may throw std::system_error). */
void write_file_atomically (const std::filesystem::path& path, const void* data, std::size_t size, bool durable);

/** The same for a text or byte span already in memory. */
inline void write_file_atomically (const std::filesystem::path& path, std::string_view bytes, bool durable)
{
    write_file_atomically (path, bytes.data(), bytes.size(), durable);
}

inline void write_file_atomically (const std::filesystem::path& path, std::span<const unsigned char> bytes, bool durable)
{
    write_file_atomically (path, bytes.data(), bytes.size(), durable);
}

/** Writes the bytes to a file that must not exist yet; the file is created exclusively, so a
    racing writer can never share it, and it is removed again when writing it fails.
    Throws FileError: "<P> is already there.", "<P> cannot be opened for writing.",
    "<P> could not be written.". */
void write_new_file (const std::filesystem::path& path, const void* data, std::size_t size);

/** Reads the whole file. Throws FileError: "<P> was not found.", "<P> is a folder, not a file.",
    "<P> cannot be opened for reading." (any other reason), "<P> could not be read to its end.". */
[[nodiscard]] std::vector<unsigned char> read_file (const std::filesystem::path& path);

/** Eight lower-case hexadecimal digits from this thread's own generator, for temporary names. */
[[nodiscard]] std::string temp_suffix();

/** A file written piece by piece into a temporary file beside its target, which reaches the
    target's name only at commit. Destroying it without a commit discards it and leaves the
    target as it was. After a commit, a discard or any failure in write or commit, the object is
    closed. Neither copied nor moved; belongs to one thread at a time. */
class OutputFile
{
public:
    /** Creates the temporary file exclusively, after removing the target's temporary files that
        killed writers left, as write_file_atomically does. Throws FileError. */
    explicit OutputFile (const std::filesystem::path& target);
    ~OutputFile();

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    /** Appends the bytes. Throws FileError; on a failure the file is discarded. */
    void write (const void* data, std::size_t size);

    /** Finishes the temporary file and renames it onto the target. Not synced to the disk and
        never retried. Throws FileError; on a failure the file is discarded. */
    void commit();

    /** Closes and removes the temporary file, ignoring failures; the object is closed after. */
    void discard() noexcept;

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
    bool closed_ = false;

    /** Discards the file and throws the sentence for the errno value of a failed write. */
    [[noreturn]] void fail_writing (int error);
};

} // namespace velmora
