#pragma once

// REAPER's host interface for VST3 plug-ins, declared here from its published layout: a VST3
// FUnknown whose next two virtual functions give REAPER's functions by name and what the
// plug-in sits on. Only these two are declared; REAPER's later entries are never called, so
// the table layout up to them is all that must match.

#include <pluginterfaces/base/funknown.h>

namespace vm_app
{

/** The interface id {79655E36-77EE-4267-A573-FEF74912C27C}, in the byte order VST3 uses on
    this platform. A plain id rather than a Steinberg::FUID, whose code only the VST3 wrapper
    compiles. */
inline constexpr Steinberg::TUID reaperHostApplicationId = INLINE_UID (0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);

class IReaperHostApplication : public Steinberg::FUnknown
{
public:
    /** REAPER's function of that name, or null when REAPER lacks it. */
    virtual void* PLUGIN_API getReaperApi (Steinberg::FIDString name) = 0;
    /** 1: the plug-in's track; 3: its project; null when REAPER does not say. */
    virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 which) = 0;
};

} // namespace vm_app
