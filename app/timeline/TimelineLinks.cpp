// What the timeline asks of the processor beyond its current song and editor model: running
// the commands of finished gestures, the player's seek, and the user's lane layout.

#include "app/timeline/TimelineView.h"

#include "app/look/LaneHeights.h"
#include "app/processor/Processor.h"

namespace vm_app
{

void TimelineView::runCommand (const velmora::Command& command) { processor.run (command, velmora::AddedAt::editor, false); }

void TimelineView::seekPlayer() { processor.seekPlayer(); }

std::uint64_t TimelineView::layoutRevision() const { return 0; }

bool TimelineView::hitsHidden() const { return false; }

// The processor does not keep the user's layout record yet: until it does, the lanes use the
// default preset and are never hidden, and no layout change asks for a new render.
int TimelineView::laneRowHeight (int available, int rows, int reserved) const
{
    return vm_app::laneRowHeight (0, compact, available, rows, reserved);
}

// The processor cannot detect sections on request yet, and the tempo menu's items are not
// built yet: the menu offers Detect sections disabled and no tempo items until they are.
bool TimelineView::canDetectSections() const { return false; }

void TimelineView::detectSections() {}

void TimelineView::addTempoItems (juce::PopupMenu&) const {}

bool TimelineView::runTempoItem (int) { return false; }

} // namespace vm_app
