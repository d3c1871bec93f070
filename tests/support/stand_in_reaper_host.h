#pragma once

// The host context a VST3 host hands the plug-in: one that offers REAPER's interface over the
// stand-in REAPER, and one of another host that offers nothing. Both live on the test's stack;
// their reference counts show what the bridge still holds.

#include "app/reaper/IReaperHostApplication.h"
#include "tests/support/stand_in_reaper.h"

#include <cstring>

namespace velmora::test
{

class StandInReaperHost : public vm_app::IReaperHostApplication
{
public:
    explicit StandInReaperHost (StandInReaper& r) : reaper (r) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID id, void** object) override
    {
        if (std::memcmp (id, vm_app::reaperHostApplicationId, sizeof (Steinberg::TUID)) != 0)
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        *object = static_cast<vm_app::IReaperHostApplication*> (this);
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32> (++references); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32> (--references); }

    void* PLUGIN_API getReaperApi (Steinberg::FIDString name) override { return reaper.function (name); }
    void* PLUGIN_API getReaperParent (Steinberg::uint32 which) override
    {
        if (which == 1)
            return reaper.parentTrack;
        if (which == 3)
            return reaper.parentProject;
        return nullptr;
    }

    int references = 0;

private:
    StandInReaper& reaper;
};

/** Another VST3 host's context: no REAPER interface. */
class OtherHostContext : public Steinberg::FUnknown
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace velmora::test
