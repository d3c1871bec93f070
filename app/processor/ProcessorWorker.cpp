#include "app/build/BuildInfo.h"
#include "app/build/Resources.h"
#include "app/processor/Processor.h"
#include "app/processor/RunCacheFolder.h"

#include "core/platform/environment.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace vm_app
{

namespace
{

bool isFile (const std::filesystem::path& path)
{
    std::error_code ignored;
    return ! path.empty() && std::filesystem::is_regular_file (path, ignored);
}

bool isFolder (const std::filesystem::path& path)
{
    std::error_code ignored;
    return ! path.empty() && std::filesystem::is_directory (path, ignored);
}

/** The first candidate that is a regular file; the first one when none is. */
std::filesystem::path helperProgram (const std::filesystem::path& programFolder)
{
    std::vector<std::filesystem::path> candidates;
    if (auto named = envPath ("VELMORA_WORKER_EXE"); ! named.empty())
        candidates.push_back (std::move (named));
    candidates.push_back (programFolder / "worker" / "vm-worker");
    // In the plug-in the module is in the bundle's Contents/x86_64-linux.
    candidates.push_back (programFolder.parent_path() / "Resources" / "worker" / "vm-worker");
    candidates.push_back (programFolder / "vm-worker");
    for (const auto& candidate : candidates)
        if (isFile (candidate))
            return candidate;
    return candidates.front();
}

std::filesystem::path modelsFolder (const std::filesystem::path& helper)
{
    std::vector<std::filesystem::path> candidates { envPath ("VELMORA_MODELS") };
    if (auto data = envPath ("VELMORA_DATA"); ! data.empty())
        candidates.push_back (data / "models");
    candidates.push_back (helper.parent_path() / "models");
    for (const auto& candidate : candidates)
        if (isFolder (candidate))
            return candidate;
    return {};
}

std::vector<std::filesystem::path> temporaryRoots()
{
    return { envPath ("TMPDIR"), std::filesystem::path ("/tmp") };
}

/** The folder made for this run alone, removed when the program ends; empty when none could be
    made. */
std::filesystem::path runCacheFolder()
{
    static const RunCacheFolder folder (temporaryRoots());
    return folder.path();
}

/** Removes, once a process, what runs that were killed left in the temporary space. */
void sweepEndedRunsOnce()
{
    static std::once_flag swept;
    std::call_once (swept, [] {
        for (const auto& root : temporaryRoots())
            if (root.is_absolute())
                sweepEndedRunFolders (root);
    });
}

std::filesystem::path cacheRoot()
{
    if (auto named = envPath ("VELMORA_CACHE"); ! named.empty())
        return named;
    const auto folder = xdgFolder ("XDG_CACHE_HOME", ".cache");
    // Without a home folder the cache would land wherever the program was started (in / for a
    // desktop launcher, unwritable). The settings are off for such a run; the cache lasts as long.
    if (! folder.is_absolute())
        return runCacheFolder();
    return folder / "Velmora" / "cache";
}

} // namespace

velmora::OpenOptions workerOptionsFor (const std::filesystem::path& programFolder)
{
    sweepEndedRunsOnce();
    velmora::OpenOptions options;
    options.helperPath = helperProgram (programFolder);
    options.cacheRoot = cacheRoot();
    options.modelsFolder = modelsFolder (options.helperPath);
    options.appVersion = buildInfo().version;
    options.shownBy = versionLine();
    options.keepAudio = true;
    options.useBesideMap = false;
    options.checkOtherVersion = false;
    options.detectSections = true;
    options.findVocals = false;
    options.views = 3;
    return options;
}

velmora::OpenOptions Processor::workerOptions() const
{
    return workerOptionsFor (moduleFolder());
}

} // namespace vm_app
