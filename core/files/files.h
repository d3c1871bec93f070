#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <stop_token>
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

/** The FileError of a FileLock whose file another holder kept for the whole wait, or until the
    wait was stopped: unlike the others, one that may clear by itself. */
class LockHeldError : public FileError
{
public:
    using FileError::FileError;
};

/** Writes the bytes to a new temporary file beside `path` (the path's text, ".", eight hex digits,
    ".tmp") and renames it onto `path`, replacing what stood there; a regular file replaced keeps
    its mode and, where the system lets this user give them, its owner and group. With `durable`
    the file is synced to the disk before the rename, the rename is retried briefly on transient
    errors, and the folder is synced after it. No temporary file is left behind on any path, and every write,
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

/** What read_regular_file found; bytes only when the outcome is read. */
struct RegularFileRead
{
    enum class Outcome
    {
        read,
        missing,     ///< nothing at the path, or a part of it is no folder
        not_regular, ///< a folder, a named pipe, a device or a socket: never opened
        too_large,   ///< larger than the limit: nothing of it was read
        unreadable   ///< there, but opening or reading it failed (permission, input or output error, ...)
    };
    Outcome outcome = Outcome::read;
    std::vector<unsigned char> bytes;
    /** For every outcome but read, one sentence naming the file: "<P> was not found.",
        "<P> is a named pipe, not a file.", "<P> is larger than <N> bytes.",
        "<P> cannot be read (permission denied).", "<P> could not be read to its end (...).". */
    std::string message;
    int error = 0;        ///< the errno value of the failure, 0 when there is none
    bool opened = false;  ///< an unreadable file was opened before reading it failed
};

/** Reads the whole of the regular file at `path` when it holds at most `limit` bytes, never
    waiting on what stands there: what is no regular file is refused without being opened (and
    one that takes its place meanwhile opens without waiting and is refused after). Throws only
    std::bad_alloc and, for a name that is not UTF-8, std::system_error. */
[[nodiscard]] RegularFileRead read_regular_file (const std::filesystem::path& path, std::size_t limit);

/** Reads the whole regular file, as read_regular_file without a limit. Throws FileError:
    "<P> was not found.", "<P> is a folder, not a file." (and "a named pipe", "a device", "a
    socket"), "<P> cannot be opened for reading." (any other reason), "<P> could not be read to
    its end.". */
[[nodiscard]] std::vector<unsigned char> read_file (const std::filesystem::path& path);

/** Raised by read_file with a limit for a file longer than the limit, before any of it is read:
    "<P> is larger than <N> bytes.". */
class FileTooLarge : public FileError
{
public:
    using FileError::FileError;
};

/** As read_file, for a file of at most `limit` bytes: a longer one throws FileTooLarge, judged
    from its length alone, so that what it holds costs neither time nor memory. */
[[nodiscard]] std::vector<unsigned char> read_file (const std::filesystem::path& path, std::size_t limit);

/** The file a path finally names: each symbolic link followed (relative targets from the
    link's folder), so that renaming a written file into place replaces that file and not the
    link. A path that is no link, or whose last link dangles, is where the file is to be made.
    Throws FileError: "The symbolic link <P> cannot be read.", "The path is a chain of symbolic
    links that never ends in a file.". */
[[nodiscard]] std::filesystem::path link_target (const std::filesystem::path& path);

/** As read_file, reading no more than the first `most` bytes: all of a shorter file. */
[[nodiscard]] std::vector<unsigned char> read_file_start (const std::filesystem::path& path, std::size_t most);

/** An advisory lock (flock) on the file at `path`, which is made when missing and stays there
    afterwards: every process that takes the same lock waits for the one holding it, so a read
    of a shared file, a change and its write can run as one step. Held until destroyed.
    Neither copied nor moved. */
class FileLock
{
public:
    /** Waits at most `patience` for another holder to let go, and gives up within a few
        milliseconds once `stop` is asked to stop. A lock file this user may read but not write
        (another user's) is locked all the same. Throws FileError when the lock file cannot be
        made or opened or is no regular file, and LockHeldError when the wait runs out or is
        stopped. A file
        system that keeps no such locks gives a lock that holds no one back, rather than a
        failure. */
    FileLock (const std::filesystem::path& path, std::chrono::milliseconds patience, std::stop_token stop = {});
    ~FileLock();

    FileLock (const FileLock&) = delete;
    FileLock& operator= (const FileLock&) = delete;

private:
    int fd_ = -1;
};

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
