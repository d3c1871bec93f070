#include "app/build/BuildInfo.h"
#include "app/build/Resources.h"
#include "app/processor/Processor.h"

#include "core/platform/environment.h"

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

std::filesystem::path cacheRoot()
{
    if (auto named = envPath ("VELMORA_CACHE"); ! named.empty())
        return named;
    return xdgFolder ("XDG_CACHE_HOME", ".cache") / "Velmora" / "cache";
}

} // namespace

velmora::OpenOptions workerOptionsFor (const std::filesystem::path& programFolder)
{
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
