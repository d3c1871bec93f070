#pragma once

#include "core/reaper/project.h"
#include "core/reaper/track_item.h"

#include <vector>

namespace vm_app
{

/** The processor's only way to REAPER. Message thread only. Unconnected, it answers as a host
    without REAPER: no track, no items, position 0, rate 1. */
class ReaperHost
{
public:
    virtual ~ReaperHost() = default;

    /** True once REAPER's interface is held and all its required functions were bound. */
    [[nodiscard]] virtual bool connected() const noexcept = 0;
    /** The plug-in's project, always the same object; use it only while connected. */
    [[nodiscard]] virtual velmora::reaper::Project& project() = 0;
    /** The plug-in's own track can be found. */
    [[nodiscard]] virtual bool track() const = 0;
    /** The own track's items, in the track's order. */
    [[nodiscard]] virtual std::vector<velmora::TrackItem> trackItems() const = 0;
    /** Project seconds: the play position while playing or recording, else the edit cursor. */
    [[nodiscard]] virtual double playPosition() const = 0;
    /** REAPER's master play rate, 1 when it gives none that is above 0 and finite. */
    [[nodiscard]] virtual double playRate() const = 0;
    /** REAPER said which project holds the plug-in. Without that, reads go to REAPER's current
        project, which may be another tab, so nothing should be written. */
    [[nodiscard]] virtual bool ownProjectKnown() const = 0;
};

} // namespace vm_app
