#include "app/processor/RunCacheFolder.h"

#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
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

/** Folders deeper than this inside a run folder are left, and the run folder with them: the
    cache nests a few levels, and each level holds one descriptor open while it is emptied. */
constexpr int deepestLevel = 32;

/** Owns a descriptor. */
class Descriptor
{
public:
    explicit Descriptor (int fd) noexcept : fd (fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return fd; }
    [[nodiscard]] int release() noexcept { return std::exchange (fd, -1); }

private:
    int fd;
};

/** What this program writes into the lock of every run folder it makes: the folder's own
    identity, so that a folder it did not make (a lookalike, or a copy of one of its folders)
    never carries it. */
std::string markOf (const struct stat& folder)
{
    return "Velmora run folder " + std::to_string (folder.st_dev) + ":" + std::to_string (folder.st_ino) + "\n";
}

bool carriesMark (int lock, const struct stat& folder)
{
    const auto mark = markOf (folder);
    char held[96] = {};
    const ssize_t got = ::pread (lock, held, sizeof held, 0);
    return got == static_cast<ssize_t> (mark.size()) && std::memcmp (held, mark.data(), mark.size()) == 0;
}

/** Takes the lock of a new folder: made, marked and locked under a name that no sweep reads,
    then given its own name, so that a sweep never sees the lock free between its making and its
    locking. */
int lockNewFolder (const std::filesystem::path& folder)
{
    struct stat facts {};
    if (::lstat (folder.c_str(), &facts) != 0)
        return -1;
    const auto pending = folder / (std::string (lockName) + ".tmp");
    Descriptor lock (::open (pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return -1;
    const auto mark = markOf (facts);
    if (::write (lock.get(), mark.data(), mark.size()) != static_cast<ssize_t> (mark.size())
        || ::flock (lock.get(), LOCK_EX | LOCK_NB) != 0 || ::rename (pending.c_str(), (folder / lockName).c_str()) != 0)
        return -1;
    return lock.release();
}

/** The names in the folder open at `folder` that begin with `prefix`, but for "." and "..". */
std::vector<std::string> namesIn (int folder, const char* prefix = "")
{
    std::vector<std::string> names;
    const int listing = ::dup (folder);
    if (listing < 0)
        return names;
    DIR* entries = ::fdopendir (listing);
    if (entries == nullptr)
    {
        ::close (listing);
        return names;
    }
    ::rewinddir (entries);
    while (const dirent* entry = ::readdir (entries))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0
            && std::strncmp (entry->d_name, prefix, std::strlen (prefix)) == 0)
            names.emplace_back (entry->d_name);
    ::closedir (entries);
    return names;
}

/** Removes what the folder open at `folder` holds, but for `kept`, each entry through the
    descriptor of the folder it is in: a link is removed, never followed. True when all of it
    went. */
bool emptyFolder (int folder, int level, const char* kept)
{
    if (level > deepestLevel)
        return false;
    bool emptied = true;
    for (const auto& name : namesIn (folder))
    {
        if (kept != nullptr && name == kept)
            continue;
        struct stat facts {};
        if (::fstatat (folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        {
            emptied = false;
            continue;
        }
        if (S_ISDIR (facts.st_mode))
        {
            const Descriptor inner (::openat (folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (inner.get() < 0 || ! emptyFolder (inner.get(), level + 1, nullptr)
                || ::unlinkat (folder, name.c_str(), AT_REMOVEDIR) != 0)
                emptied = false;
        }
        else if (::unlinkat (folder, name.c_str(), 0) != 0)
            emptied = false;
    }
    return emptied;
}

/** Removes the run folder `name` in the folder open at `root` when it is this user's, carries
    the mark and its run has ended; everything else there stays. */
void sweepFolder (int root, const std::string& name)
{
    // Nothing found here may hold the start: no link is followed and nothing waits on a pipe.
    const Descriptor folder (::openat (root, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat facts {};
    if (folder.get() < 0 || ::fstat (folder.get(), &facts) != 0 || ! S_ISDIR (facts.st_mode) || facts.st_uid != ::geteuid())
        return;
    const Descriptor lock (::openat (folder.get(), lockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat lockFacts {};
    if (lock.get() < 0 || ::fstat (lock.get(), &lockFacts) != 0 || ! S_ISREG (lockFacts.st_mode)
        || lockFacts.st_uid != ::geteuid() || ! carriesMark (lock.get(), facts))
        return;
    // A read-only descriptor takes the same lock, and a live run holds it.
    if (::flock (lock.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // The lock goes last: a sweep stopped halfway leaves a folder that the next one recognises.
    if (! emptyFolder (folder.get(), 0, lockName) || ::unlinkat (folder.get(), lockName, 0) != 0)
        return;
    // Only the folder that was emptied, should another have taken its name meanwhile (and a
    // folder that is not empty is never removed).
    struct stat now {};
    if (::fstatat (root, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == facts.st_dev && now.st_ino == facts.st_ino)
        (void) ::unlinkat (root, name.c_str(), AT_REMOVEDIR);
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
        const Descriptor folder (::open (root.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (folder.get() < 0)
            return;
        for (const auto& name : namesIn (folder.get(), runCacheFolderPrefix))
            sweepFolder (folder.get(), name);
    }
    catch (...)
    {
        // Only memory can run out here; a later run sweeps again.
    }
}

} // namespace vm_app
