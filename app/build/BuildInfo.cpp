#include "app/build/BuildInfo.h"

#include "core/version/version.h"

namespace vm_app
{

const BuildInfo& buildInfo()
{
    static const BuildInfo info { VELMORA_VERSION, VELMORA_COMMIT, std::string (velmora::library_version()) };
    return info;
}

std::string versionLine()
{
    const auto& info = buildInfo();
    return "Velmora " + info.version + " (" + info.commit + ")";
}

} // namespace vm_app
