#include "app/reaper/ReaperBridge.h"

namespace vm_app
{

ReaperBridge::~ReaperBridge() = default;

void ReaperBridge::setIHostApplication (Steinberg::FUnknown*)
{
    // Binding REAPER's functions through the host context is not built yet: the bridge stays
    // unconnected, as in any host that is not REAPER.
}

} // namespace vm_app
