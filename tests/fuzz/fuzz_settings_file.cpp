// The settings file, which both deliverables read when they start and write when a setting
// changes: whatever it holds, a processor of either made with it starts without a throw and
// without a sanitizer's report; a plug-in's processor saves its settings through the file, which
// it reads again first to keep what the standalone program wrote; and what it saved reads back,
// in a new processor, as the settings it saved.

#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <filesystem>
#include <fstream>

using velmora_fuzz::require;

namespace
{

const std::filesystem::path& settingsFile()
{
    static const auto path = [] {
        char folder[] = "/tmp/velmora-fuzz-settings-XXXXXX";
        require (::mkdtemp (folder) != nullptr, "no folder for the settings file");
        return std::filesystem::path (folder) / "Velmora.settings";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora_fuzz::setUpJuce();
    const auto& path = settingsFile();
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    }
    ::setenv ("VELMORA_SETTINGS", path.c_str(), 1);
    try
    {
        {
            const auto processor = velmora::test::make_standalone();
            require (processor != nullptr, "no processor");
            velmora_fuzz::drainMessages();
        }
        juce::StringPairArray saved;
        {
            const auto plugin = velmora::test::make_plugin();
            require (plugin != nullptr && plugin->settingsFile() != nullptr, "no plug-in processor with its settings");
            plugin->settingsChanged();
            velmora_fuzz::drainMessages();
            auto& values = plugin->settingsFile()->values();
            const juce::ScopedLock lock (values.getLock());
            saved = values.getAllProperties();
        }
        // The processor is gone, and with it the save job it started.
        const auto again = velmora::test::make_plugin();
        require (again != nullptr && again->settingsFile() != nullptr, "no plug-in processor with its settings");
        require (again->settingsFile()->values().getAllProperties() == saved, "the saved settings read back as others");
        velmora_fuzz::drainMessages();
    }
    catch (...)
    {
        require (false, "a settings file made a processor throw");
    }
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    return 0;
}
