#pragma once

// The analysis cache of a run without a home folder: a folder of the user's temporary space made
// for that run alone. A run can end without removing it (SIGTERM or SIGKILL end the program
// before any destructor runs), so each folder carries a lock that its run holds for as long as it
// lives, marked with the folder's identity as it was made, and a later run removes the marked
// folders whose lock nobody holds any more.

#include <filesystem>
#include <vector>

namespace vm_app
{

/** The start of every run folder's name; mkdtemp adds six characters of its own. */
inline constexpr char runCacheFolderPrefix[] = "Velmora-cache-";

/** A folder made for this run alone (mode 0700, by mkdtemp) in the first of `roots` that is
    absolute and takes it, locked for the object's life and removed with the object. */
class RunCacheFolder
{
public:
    explicit RunCacheFolder (const std::vector<std::filesystem::path>& roots);
    ~RunCacheFolder();

    RunCacheFolder (const RunCacheFolder&) = delete;
    RunCacheFolder& operator= (const RunCacheFolder&) = delete;

    /** The folder, empty when none of the roots took one. */
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }

private:
    std::filesystem::path folder;
    int lock = -1;
};

/** Removes the run folders in `root` that belong to this user, carry the mark this program wrote
    as it made them, and whose run has ended, however it ended: through the descriptor of the
    folder whose lock was tested, never by its path again. A folder of a live run, of another
    user, a link, a folder without the mark (one of an earlier version, one being made, or the
    user's own of a like name) and everything else in `root` stay. Never waits on what it finds
    there (a named pipe, a device). Never throws. */
void sweepEndedRunFolders (const std::filesystem::path& root) noexcept;

} // namespace vm_app
