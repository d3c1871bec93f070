#include "core/files/files.h"

#include "core/files/file_support.h"
#include "core/platform/error_codes.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace velmora
{
namespace
{

using namespace file_support;

// Syncs a folder to the disk. Returns 0 or the errno value of the failure.
int sync_folder (const std::filesystem::path& folder) noexcept
{
    UniqueFd fd (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    if (::fsync (fd.get()) != 0)
        return errno;
    return fd.close();
}

// A read-only target will not stop being one within the retry waits, so waiting is pointless.
// (Linux renames over a read-only file anyway; this only keeps the waits for errors that clear.)
bool is_read_only (const std::filesystem::path& path) noexcept
{
    std::error_code ec;
    const auto status = std::filesystem::status (path, ec);
    if (ec || ! std::filesystem::exists (status))
        return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

[[noreturn]] void fail_flush (const std::filesystem::path& path, int error)
{
    throw FileError (shown (path) + " could not be flushed to the disk: " + failure_reason (error));
}

} // namespace

void write_file_atomically (const std::filesystem::path& path, const void* data, std::size_t size, bool durable)
{
    // Leftovers of killed writers can be what fills the disk; a sweep only after a save that
    // succeeded would then never come.
    remove_stale_temporaries (path);
    const std::filesystem::path temporary = temporary_path_for (path);

    // write_new removes what it made itself when it fails, and a file it refused as already
    // there belongs to another writer, so nothing is removed here.
    int sync_error = 0;
    try
    {
        // The file replaced keeps its mode and owner: a private settings file or map stays private.
        sync_error = write_new (temporary, data, size, durable, facts_to_keep (path));
    }
    catch (const NewFileError& failure)
    {
        throw FileError (failure.made ? not_written_message (path, failure.error) : not_made_message (path, failure.error));
    }

    // A save reported as done must be on the disk: a failed sync fails the write.
    if (sync_error != 0)
    {
        remove_quietly (temporary);
        fail_flush (path, sync_error);
    }

    int error = rename_onto (temporary, path);
    if (error != 0 && durable && ! is_read_only (path))
    {
        auto pause = std::chrono::milliseconds (20);
        for (int retry = 0; retry < 5 && error != 0 && is_retryable (std::error_code (error, std::system_category())); ++retry)
        {
            std::this_thread::sleep_for (pause);
            pause *= 2;
            error = rename_onto (temporary, path);
        }
    }
    if (error != 0)
    {
        remove_quietly (temporary);
        throw FileError (shown (path) + " could not be put in place: " + failure_reason (error));
    }

    // The rename lives in the folder's entries; syncing the folder makes it survive a crash.
    // A folder that cannot be opened for reading (write-only) cannot be synced at all and is
    // left to the file system; a file system without folder sync reports EINVAL.
    if (durable)
    {
        const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path (".") : path.parent_path();
        const int folder_error = sync_folder (folder);
        if (folder_error != 0 && folder_error != EACCES && folder_error != EINVAL)
            fail_flush (path, folder_error);
    }

    // A writer killed before its rename leaves its temporary file; this save or the next clears it.
    remove_stale_temporaries (path);
}

} // namespace velmora
