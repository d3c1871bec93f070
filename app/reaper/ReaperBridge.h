#pragma once

// The plug-in's bridge to REAPER. JUCE's VST3 wrapper hands it the host's context; when that
// context offers REAPER's interface, the bridge looks REAPER's functions up by name and keeps
// them in its table. Outside REAPER (another host, the standalone program) it stays unconnected.

#include "app/reaper/ReaperHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::reaper
{
struct ApiTable;
}

namespace vm_app
{

class IReaperHostApplication;

class ReaperBridge : public juce::VST3ClientExtensions,
                     public ReaperHost
{
public:
    /** The velmora::reaper::Project over REAPER's functions; it finds the project at every call. */
    class ProjectOf;

    /** Unconnected: no host is asked anything. */
    ReaperBridge();
    ~ReaperBridge() override;

    /** Connects when the context offers REAPER's interface; a context without it, or none,
        leaves an earlier connection as it was. */
    void setIHostApplication (Steinberg::FUnknown* context) override;
    /** Releases REAPER's interface and clears the table. */
    void disconnect();
    /** Asks the host for each function by name, in table order; connected when every required
        one was found. */
    static void bindApi (velmora::reaper::ApiTable& table, IReaperHostApplication& host);

    //==============================================================================================
    [[nodiscard]] bool connected() const noexcept override;
    [[nodiscard]] velmora::reaper::Project& project() override;
    [[nodiscard]] bool track() const override;
    [[nodiscard]] std::vector<velmora::TrackItem> trackItems() const override;
    [[nodiscard]] double playPosition() const override;
    [[nodiscard]] double playRate() const override;
    [[nodiscard]] bool ownProjectKnown() const override;

    /** REAPER's handle of the plug-in's track, or null. */
    [[nodiscard]] void* findOwnTrack() const;
    /** The host's parent project, else REAPER's current one; null without an interface (which
        REAPER takes as its current project). Found anew at every call. */
    [[nodiscard]] void* findProject() const;
    [[nodiscard]] const velmora::reaper::ApiTable& api() const noexcept { return *table; }

private:
    IReaperHostApplication* host = nullptr; ///< one counted reference, from queryInterface
    std::unique_ptr<velmora::reaper::ApiTable> table;
    std::unique_ptr<ProjectOf> projectOf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReaperBridge)
};

} // namespace vm_app
