/*
 * Holds the project and its items to time while the tempo map changes, then puts their own
 * timebases back. save_timebases returns what it replaced, and restore_timebases needs that same
 * state; a second save in between would record the temporary values instead.
 */
#include "core/reaper/apply_map.h"

namespace velmora::reaper
{
namespace
{

// REAPER's actions that set the project timebase: to time while the tempo map changes, and
// back to the saved timebase 1 (without and with flag 2) or 2 afterwards.
constexpr int timebase_time = 43461;
constexpr int timebase_beats = 43462;
constexpr int timebase_beats_position = 43463;
constexpr int timebase_beats_flagged = 43640;

} // namespace

bool has_timebase_actions (Project& project)
{
    // All four must exist before any is run, or the project could be switched to time with no way
    // back.
    for (const int command : { timebase_time, timebase_beats, timebase_beats_position, timebase_beats_flagged })
        if (! project.has_command (command))
            return false;
    return true;
}

TimebaseState save_timebases (Project& project)
{
    TimebaseState state;
    const int count = project.count_items();
    for (int index = 0; index < count; ++index)
    {
        const auto item = project.item (index);
        // The mode has to be read before the next line overwrites it.
        state.items.push_back ({ item, project.item_beat_attach_mode (item) });
        project.set_item_beat_attach_mode (item, 0.0);
    }
    if (has_timebase_actions (project))
    {
        state.projectTimebase = project.timebase();
        state.projectTimebaseFlags = project.timebase_flags();
        state.projectSaved = true;
        if (state.projectTimebase != 0.0)
            project.run_command (timebase_time);
    }
    return state;
}

void restore_timebases (Project& project, const TimebaseState& state, ItemHandle leaveAlone)
{
    if (state.projectSaved)
    {
        // A saved timebase of 0 matches neither branch: save ran no command for it, so there is
        // nothing to undo.
        if (state.projectTimebase == 1.0)
            project.run_command ((state.projectTimebaseFlags & 2) != 0 ? timebase_beats_flagged : timebase_beats);
        else if (state.projectTimebase == 2.0)
            project.run_command (timebase_beats_position);
    }
    for (const auto& saved : state.items)
        if (saved.item != leaveAlone)
            project.set_item_beat_attach_mode (saved.item, saved.beatAttachMode);
}

} // namespace velmora::reaper
