// The settings file, which both deliverables read when they start: whatever it holds, a
// processor made with it starts without a throw and without a sanitizer's report.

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
        const auto processor = velmora::test::make_standalone();
        require (processor != nullptr, "no processor");
        velmora_fuzz::drainMessages();
    }
    catch (...)
    {
        require (false, "a settings file made the processor throw");
    }
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    return 0;
}
