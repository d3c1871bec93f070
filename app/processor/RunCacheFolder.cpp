#include "app/processor/RunCacheFolder.h"

#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm_app
{

namespace
{

constexpr char lockName[] = "run.lock";

/** Takes the lock of a new folder: made and locked under a name that no sweep reads, then given
    its own name, so that a sweep never sees the lock free between its making and its locking. */
int lockNewFolder (const std::filesystem::path& folder)
{
    const auto pending = folder / (std::string (lockName) + ".tmp");
    const int descriptor = ::open (pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return -1;
    if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0 || ::rename (pending.c_str(), (folder / lockName).c_str()) != 0)
    {
        ::close (descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

RunCacheFolder::RunCacheFolder (const std::vector<std::filesystem::path>& roots)
{
    for (const auto& root : roots)
    {
        if (! root.is_absolute())
            continue;
        std::string name = (root / (std::string (runCacheFolderPrefix) + "XXXXXX")).string();
        if (::mkdtemp (name.data()) == nullptr)
            continue;
        lock = lockNewFolder (name);
        if (lock < 0)
        {
            // An unlocked folder would be left for good by a run that is killed.
            std::error_code ignored;
            std::filesystem::remove_all (name, ignored);
            continue;
        }
        folder = name;
        return;
    }
}

RunCacheFolder::~RunCacheFolder()
{
    std::error_code ignored;
    if (! folder.empty())
        std::filesystem::remove_all (folder, ignored);
    if (lock >= 0)
        ::close (lock);
}

void sweepEndedRunFolders (const std::filesystem::path& root) noexcept
{
    try
    {
        std::error_code error;
        std::filesystem::directory_iterator entries (root, error);
        for (; ! error && entries != std::filesystem::directory_iterator(); entries.increment (error))
        {
            const auto& folder = entries->path();
            if (folder.filename().string().rfind (runCacheFolderPrefix, 0) != 0)
                continue;
            struct stat facts {};
            if (::lstat (folder.c_str(), &facts) != 0 || ! S_ISDIR (facts.st_mode) || facts.st_uid != ::geteuid())
                continue;
            // A read-only descriptor takes the same lock, and a live run holds it.
            const int descriptor = ::open ((folder / lockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (descriptor < 0)
                continue;
            if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                std::error_code ignored;
                std::filesystem::remove_all (folder, ignored);
            }
            ::close (descriptor);
        }
    }
    catch (...)
    {
        // Only memory can run out here; a later run sweeps again.
    }
}

} // namespace vm_app
