#pragma once

// Pieces shared by the file operations of this folder; not for use elsewhere.

#include "core/files/files.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::file_support
{

/** The temporary file beside `target`: its text, ".", temp_suffix() and ".tmp". */
[[nodiscard]] std::filesystem::path temporary_path_for (const std::filesystem::path& target);

/** The path as messages show it: display form, UTF-8. Throws std::system_error for a name
    that is not valid UTF-8. */
[[nodiscard]] std::string shown (const std::filesystem::path& path);

/** The folder test of a failed write: when the target has a folder part and no folder exists
    there, "<P> cannot be written: the folder <F> is not there."; otherwise `otherwise`. */
[[nodiscard]] std::string folder_test_message (const std::filesystem::path& target, const std::string& otherwise);

/** What an errno value of a failed write means, to end a sentence: "the disk is full",
    "permission denied", ...; the error text for a value without a plainer one. */
[[nodiscard]] std::string failure_reason (int value);

/** "<P> cannot be written: no file can be made in its folder (<reason>).", or the folder test's
    sentence when the folder is not there. */
[[nodiscard]] std::string not_made_message (const std::filesystem::path& target, int error);

/** "<P> cannot be written: <reason>.": the file was made, but writing it failed. */
[[nodiscard]] std::string not_written_message (const std::filesystem::path& target, int error);

/** The FileError of write_new, with the errno value of the failure and whether the file had
    been made before it. */
class NewFileError : public FileError
{
public:
    NewFileError (const std::string& message, int error, bool made) : FileError (message), error (error), made (made) {}
    int error;
    bool made;
};

/** Renames `from` onto `to`, replacing it. Returns 0 or the errno value of the failure. */
[[nodiscard]] int rename_onto (const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

/** The mode and owner of a file that a new one replaces, for the new one to take over. */
struct KeptFacts
{
    unsigned mode = 0; ///< the permission bits, set-id and sticky bits included
    unsigned owner = 0;
    unsigned group = 0;
};

/** The facts of the regular file at `path` (not followed when it is a link); none when nothing
    or no regular file stands there. */
[[nodiscard]] std::optional<KeptFacts> facts_to_keep (const std::filesystem::path& path) noexcept;

/** write_new_file, and with `sync` the file is also synced to the disk through the descriptor
    that wrote it, before it is closed. With `kept`, the file is made with no more permission than
    those facts give and then takes over their owner (where the system lets it) and their mode.
    Returns 0, or the errno value of a failed sync (the file then stays for the caller to remove).
    Throws NewFileError, with write_new_file's texts. */
[[nodiscard]] int write_new (const std::filesystem::path& path, const void* data, std::size_t size, bool sync,
                             const std::optional<KeptFacts>& kept = std::nullopt);

/** Whether `name` is a temporary name of the file named `target_name`: it, ".", eight
    lower-case hexadecimal digits and ".tmp". */
[[nodiscard]] bool is_temporary_name_of (std::string_view name, std::string_view target_name) noexcept;

/** Marks a temporary file as being written for as long as the descriptor stays open, so that
    remove_stale_temporaries leaves it alone. */
void hold_while_writing (int fd) noexcept;

/** Removes the temporary files of `target` that writers killed before they finished left
    beside it: our own names only, regular files of this user, unchanged for a minute and held
    by no writer. Never fails; what cannot be removed stays. */
void remove_stale_temporaries (const std::filesystem::path& target) noexcept;

/** Removes the file, ignoring any failure. */
void remove_quietly (const std::filesystem::path& path) noexcept;

/** Owns a file descriptor and closes it when destroyed. */
class UniqueFd
{
public:
    explicit UniqueFd (int fd) noexcept : fd_ (fd) {}
    ~UniqueFd();
    UniqueFd (const UniqueFd&) = delete;
    UniqueFd& operator= (const UniqueFd&) = delete;

    [[nodiscard]] int get() const noexcept { return fd_; }

    /** Closes now; returns 0 or the errno value of a failed close. */
    int close() noexcept;

    /** Gives the descriptor up without closing it. */
    int release() noexcept { return std::exchange (fd_, -1); }

private:
    int fd_;
};

} // namespace velmora::file_support
