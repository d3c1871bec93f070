#pragma once

#include "app/reaper/ReaperBridge.h"
#include "tests/support/stand_in_reaper_host.h"

namespace vm_app::test
{

/** A stand-in REAPER with its host context and a bridge; connect() hands the context over, as
    JUCE's VST3 wrapper does, and may be called again after functions were taken away. */
struct ConnectedBridge
{
    velmora::test::StandInReaper reaper;
    velmora::test::StandInReaperHost host { reaper };
    ReaperBridge bridge;

    void connect() { bridge.setIHostApplication (&host); }
    velmora::reaper::Project& project() { return bridge.project(); }
};

} // namespace vm_app::test
