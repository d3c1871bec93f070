#include "app/build/Resources.h"

#include <juce_core/juce_core.h>

#include <system_error>

namespace vm_app
{

std::filesystem::path moduleFolder()
{
    // On Linux JUCE finds the module through dladdr, so the plug-in gets its own .so, not the host.
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return std::filesystem::path (module.getParentDirectory().getFullPathName().toStdString());
}

std::array<std::filesystem::path, 2> resourceCandidates (const std::filesystem::path& folder,
                                                         const std::string& fileName)
{
    return { folder / fileName, folder.parent_path() / "Resources" / fileName };
}

std::filesystem::path findResource (const std::string& fileName, const std::filesystem::path& folder)
{
    for (const auto& candidate : resourceCandidates (folder.empty() ? moduleFolder() : folder, fileName))
    {
        std::error_code ignored;
        if (std::filesystem::is_regular_file (candidate, ignored))
            return candidate;
    }
    return {};
}

} // namespace vm_app
