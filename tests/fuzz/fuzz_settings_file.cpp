// The settings file, which both deliverables read when they start and write when a setting
// changes: whatever it holds (up to the longest text that is read, and a byte past it), a
// processor of either made with it starts without a throw and without a sanitizer's report; a
// plug-in's processor that changed nothing saves through the file, and the file it leaves
// holds what it held before, with only the keys it lacked added from the plug-in's set; and a
// new processor starts from that file.

#include "app/processor/SettingsText.h"
#include "core/files/files.h"
#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

using velmora_fuzz::require;

namespace
{

std::filesystem::path folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

const std::filesystem::path& settingsFile()
{
    static const auto path = [] {
        char made[] = "/tmp/velmora-fuzz-settings-XXXXXX";
        require (::mkdtemp (made) != nullptr, "no folder for the settings file");
        folder = made;
        // libFuzzer ends a run with exit, which runs this; nothing stays behind in /tmp.
        std::atexit (&removeFolder);
        return folder / "Velmora.settings";
    }();
    return path;
}

/** What the file holds now as the reader takes it; empty for a damaged one. */
juce::StringPairArray fileKeys (const std::filesystem::path& path)
{
    const auto read = velmora::read_regular_file (path, vm_app::settingsLargestText);
    if (read.outcome != velmora::RegularFileRead::Outcome::read)
        return juce::StringPairArray { false };
    return vm_app::readSettingsText ({ reinterpret_cast<const char*> (read.bytes.data()), read.bytes.size() })
        .value_or (juce::StringPairArray { false });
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
    const auto before = fileKeys (path);
    ::setenv ("VELMORA_SETTINGS", path.c_str(), 1);
    try
    {
        {
            const auto processor = velmora::test::make_standalone();
            require (processor != nullptr, "no processor");
            velmora_fuzz::drainMessages();
        }
        juce::StringPairArray own;
        {
            const auto plugin = velmora::test::make_plugin();
            require (plugin != nullptr && plugin->settingsFile() != nullptr, "no plug-in processor with its settings");
            plugin->settingsChanged();
            velmora_fuzz::drainMessages();
            require (plugin->settingsProblem().isEmpty(), "the save of a settings file failed");
            auto& values = plugin->settingsFile()->values();
            const juce::ScopedLock lock (values.getLock());
            own = values.getAllProperties();
        }
        // The processor is gone, and with it the save job it started.
        const auto after = fileKeys (path);
        for (int i = 0; i < own.size(); ++i)
        {
            const auto& key = own.getAllKeys()[i];
            const auto& expected = before.containsKey (key) ? before.getValue (key, {}) : own.getAllValues()[i];
            require (after.containsKey (key) && after.getValue (key, {}) == expected, "a save changed a key it did not change");
        }
        for (int i = 0; i < before.size(); ++i)
            require (after.containsKey (before.getAllKeys()[i]), "a save lost a key the file held");
        const auto again = velmora::test::make_plugin();
        require (again != nullptr && again->settingsFile() != nullptr, "no plug-in processor with its settings");
        velmora_fuzz::drainMessages();
    }
    catch (...)
    {
        require (false, "a settings file made a processor throw");
    }
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    return 0;
}
