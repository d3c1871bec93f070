// What the timeline asks of the processor beyond its current song and editor model: running
// the commands of finished gestures, the player's seek, and the user's lane layout.

#include "app/timeline/TimelineView.h"

#include "app/processor/Processor.h"

#include <algorithm>

namespace vm_app
{

void TimelineView::runCommand (const velmora::Command& command) { processor.run (command, velmora::AddedAt::editor, false); }

void TimelineView::seekPlayer() { processor.seekPlayer(); }

std::uint64_t TimelineView::layoutRevision() const { return 0; }

bool TimelineView::hitsHidden() const { return false; }

int TimelineView::laneRowHeight (int available, int rows, int reserved) const
{
    const int preset = compact ? 22 : 30;
    const int minimum = compact ? 14 : 16;
    const int space = rows > 0 ? (available - reserved) / rows : 120;
    return std::min (std::clamp (space, minimum, 120), std::max (preset, minimum));
}

bool TimelineView::canDetectSections() const { return false; }

void TimelineView::detectSections() {}

void TimelineView::addTempoItems (juce::PopupMenu&) const {}

bool TimelineView::runTempoItem (int) { return false; }

} // namespace vm_app
