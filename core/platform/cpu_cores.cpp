#include "core/platform/cpu_cores.h"

#include "core/threads/usable_processors.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace velmora
{
namespace
{

bool is_cpu_folder_name (const std::string& name)
{
    if (name.size() < 4 || name.compare (0, 3, "cpu") != 0)
        return false;
    for (std::size_t i = 3; i < name.size(); ++i)
        if (! std::isdigit (static_cast<unsigned char> (name[i])))
            return false;
    return true;
}

bool read_number (const std::filesystem::path& file, long& out)
{
    std::ifstream in (file);
    return static_cast<bool> (in >> out);
}

} // namespace

int physical_core_count() noexcept
{
    try
    {
        // Each logical processor names its core and package; hyper-threads of one core share
        // both, so the distinct pairs are the physical cores. Offline processors have no
        // topology folder and are not counted.
        std::set<std::pair<long, long>> cores;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator ("/sys/devices/system/cpu", ec))
        {
            if (! is_cpu_folder_name (entry.path().filename().string()))
                continue;
            const auto topology = entry.path() / "topology";
            long package = 0;
            long core = 0;
            if (read_number (topology / "physical_package_id", package) && read_number (topology / "core_id", core))
                cores.emplace (package, core);
        }
        return static_cast<int> (cores.size());
    }
    catch (...)
    {
        return 0;
    }
}

int usable_core_count() noexcept
{
    return std::min (physical_core_count(), static_cast<int> (usable_processor_count()));
}

} // namespace velmora
