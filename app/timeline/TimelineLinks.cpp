// What the timeline asks of the processor beyond its current song and editor model: running
// the commands of finished gestures, the player's seek, and the user's lane layout.

#include "app/timeline/TimelineView.h"

#include "app/look/LaneHeights.h"
#include "app/processor/Processor.h"

namespace vm_app
{

void TimelineView::runCommand (const velmora::Command& command) { processor.run (command, velmora::AddedAt::editor, false); }

void TimelineView::seekPlayer() { processor.seekPlayer(); }

std::uint64_t TimelineView::layoutRevision() const { return processor.layoutGeneration(); }

bool TimelineView::hitsHidden() const { return processor.uiLayout().hitsHidden; }

int TimelineView::laneRowHeight (int available, int rows, int reserved) const
{
    return vm_app::laneRowHeight (processor.uiLayout().laneHeight, compact, available, rows, reserved);
}

} // namespace vm_app
