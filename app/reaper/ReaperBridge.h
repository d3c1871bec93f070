#pragma once

// The plug-in's bridge to REAPER. It stays unconnected until a VST3 host hands it its context;
// outside a VST3 host nobody does, and the bridge answers as a host without REAPER.

#include "app/reaper/ReaperHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vm_app
{

class ReaperBridge : public juce::VST3ClientExtensions,
                     public ReaperHost
{
public:
    /** Unconnected: no host is asked anything. */
    ReaperBridge() = default;
    ~ReaperBridge() override;

    void setIHostApplication (Steinberg::FUnknown* context) override;
    [[nodiscard]] bool connected() const noexcept override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReaperBridge)
};

} // namespace vm_app
