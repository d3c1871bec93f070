/*
 * Holds the state of an imitated REAPER, with its projects, tracks, items, sources and actions,
 * and hands out plain functions by name. A test constructs one StandInReaper and fills it through
 * the add methods; function() then gives the address behind a name. Such an address carries no
 * object, so the living instance is registered in activeReaper and reached through active().
 * enter() writes the call log that countCalls() and called() search, and also decides whether a
 * call is refused.
 */
#include "tests/support/stand_in_reaper.h"

#include "tests/support/stand_in_reaper_functions.h"

#include <cassert>
#include <utility>

namespace velmora::test
{

// The constructor calls this before it adds the first project, so the function must not expect one
// to exist yet.
std::unique_ptr<reaper::Project> make_stand_in_project (StandInReaper& reaper);

namespace
{

// Set by the constructor and cleared by the destructor. Instances may follow one another but must
// not overlap.
StandInReaper* activeReaper = nullptr;

// One row of the lookup table: the exact name a caller asks for and the address it receives. The
// caller has to cast the address back to the right signature, since the type is lost here.
struct Entry
{
    const char* name;
    void* function;
};

// POSIX lets a function's address travel as a void*, as REAPER hands its functions out.
template <typename Function>
Entry entry (const char* name, Function* function)
{
    return {name, reinterpret_cast<void*> (function)};
}

// The single list behind function() and functionNames(). A function left out of it cannot be found
// by name, even if it is defined.
const std::vector<Entry>& entries()
{
    using namespace stand_in;
    // Built on the first call and kept for the rest of the program, so lookups share one table and
    // its order is the order of functionNames().
    static const std::vector<Entry> table {
        entry ("CountTempoTimeSigMarkers", CountTempoTimeSigMarkers),
        entry ("GetTempoTimeSigMarker", GetTempoTimeSigMarker),
        entry ("SetTempoTimeSigMarker", SetTempoTimeSigMarker),
        entry ("DeleteTempoTimeSigMarker", DeleteTempoTimeSigMarker),
        entry ("TimeMap_GetMeasureInfo", TimeMap_GetMeasureInfo),
        entry ("CountProjectMarkers", CountProjectMarkers),
        entry ("EnumProjectMarkers3", EnumProjectMarkers3),
        entry ("DeleteProjectMarkerByIndex", DeleteProjectMarkerByIndex),
        entry ("AddProjectMarker2", AddProjectMarker2),
        entry ("ColorToNative", ColorToNative),
        entry ("GetSetProjectInfo_String", GetSetProjectInfo_String),
        entry ("GetSetProjectInfo", GetSetProjectInfo),
        entry ("GetProjExtState", GetProjExtState),
        entry ("SetProjExtState", SetProjExtState),
        entry ("CountMediaItems", CountMediaItems),
        entry ("GetMediaItem", GetMediaItem),
        entry ("GetMediaItemInfo_Value", GetMediaItemInfo_Value),
        entry ("SetMediaItemInfo_Value", SetMediaItemInfo_Value),
        entry ("CountTrackMediaItems", CountTrackMediaItems),
        entry ("GetTrackMediaItem", GetTrackMediaItem),
        entry ("GetActiveTake", GetActiveTake),
        entry ("GetMediaItemTakeInfo_Value", GetMediaItemTakeInfo_Value),
        entry ("GetMediaItemTake_Source", GetMediaItemTake_Source),
        entry ("GetMediaSourceFileName", GetMediaSourceFileName),
        entry ("GetMediaSourceType", GetMediaSourceType),
        entry ("GetMediaSourceLength", GetMediaSourceLength),
        entry ("Main_OnCommandEx", Main_OnCommandEx),
        entry ("Undo_BeginBlock2", Undo_BeginBlock2),
        entry ("Undo_EndBlock2", Undo_EndBlock2),
        entry ("Undo_CanUndo2", Undo_CanUndo2),
        entry ("Undo_DoUndo2", Undo_DoUndo2),
        entry ("PreventUIRefresh", PreventUIRefresh),
        entry ("UpdateTimeline", UpdateTimeline),
        entry ("UpdateArrange", UpdateArrange),
        entry ("GetPlayStateEx", GetPlayStateEx),
        entry ("GetPlayPosition2Ex", GetPlayPosition2Ex),
        entry ("GetCursorPositionEx", GetCursorPositionEx),
        entry ("ValidatePtr2", ValidatePtr2),
        entry ("EnumProjects", EnumProjects),
        entry ("GetMediaSourceParent", GetMediaSourceParent),
        entry ("PCM_Source_GetSectionInfo", PCM_Source_GetSectionInfo),
        entry ("GetTakeNumStretchMarkers", GetTakeNumStretchMarkers),
        entry ("kbd_getTextFromCmd", kbd_getTextFromCmd),
        entry ("SectionFromUniqueID", SectionFromUniqueID),
        entry ("CountTracks", CountTracks),
        entry ("GetTrack", GetTrack),
        entry ("TrackFX_GetCount", TrackFX_GetCount),
        entry ("TrackFX_GetFXName", TrackFX_GetFXName),
        entry ("Master_GetPlayRate", Master_GetPlayRate),
        entry ("format_timestr_pos", format_timestr_pos),
    };
    return table;
}

} // namespace

StandInReaper::StandInReaper()
{
    // A second living instance would take over the calls meant for the first, and its destructor
    // would leave the first unregistered.
    assert (activeReaper == nullptr);
    activeReaper = this;
    view = make_stand_in_project (*this);
    addProject();
}

StandInReaper::~StandInReaper()
{
    activeReaper = nullptr;
}

StandInReaper& StandInReaper::active()
{
    assert (activeReaper != nullptr);
    return *activeReaper;
}

StandInReaper::Project& StandInReaper::addProject (std::string fileName)
{
    // Held through a pointer, so the reference returned here stays valid when later projects make
    // the list grow.
    allProjects.push_back (std::make_unique<Project>());
    allProjects.back()->fileName = std::move (fileName);
    // Only the first project becomes current by itself; adding more does not switch away from it.
    if (currentProject == nullptr)
        currentProject = allProjects.back().get();
    return *allProjects.back();
}

StandInReaper::Track& StandInReaper::addTrack (Project& project, std::vector<std::string> effects)
{
    project.tracks.push_back (std::make_unique<Track>());
    project.tracks.back()->effects = std::move (effects);
    return *project.tracks.back();
}

StandInReaper::Item& StandInReaper::addItem (Project& project, Track& track, double position, double length,
                                             Source* source)
{
    project.items.push_back (std::make_unique<Item>());
    auto& item = *project.items.back();
    item.position = position;
    item.length = length;
    // Without a source the item gets no take at all, which gives tests an empty item.
    if (source != nullptr)
    {
        item.take = std::make_unique<Take>();
        item.take->source = source;
    }
    // The project owns the item and the track only points to it, so the track passed in should
    // belong to the same project.
    track.items.push_back (&item);
    return item;
}

StandInReaper::Source& StandInReaper::addSource (Project& project, std::string type, std::string file, double length)
{
    project.sources.push_back (std::make_unique<Source>());
    auto& source = *project.sources.back();
    source.type = std::move (type);
    source.file = std::move (file);
    source.length = length;
    return source;
}

StandInReaper::Source& StandInReaper::addSection (Project& project, Source& parent, double offset, double length,
                                                  bool reversed)
{
    // A section is a source with no file of its own that refers to its parent. With offset 2 and
    // length 3, both its length and its sectionLength are 3 and its sectionOffset is 2; nothing is
    // checked against the parent's length.
    auto& section = addSource (project, "SECTION", {}, length);
    section.parent = &parent;
    section.sectionOffset = offset;
    section.sectionLength = length;
    section.sectionReversed = reversed;
    return section;
}

void StandInReaper::addAction (int command, std::string text, std::function<void (Project&)> effect)
{
    // Adding the same command number again replaces both its text and its effect.
    actions[command] = {std::move (text), std::move (effect)};
}

void* StandInReaper::function (std::string_view name) const
{
    // Checked before the table, so a test can make a listed function look absent, as in a REAPER
    // that does not offer it.
    if (removed.count (name) > 0)
        return nullptr;
    for (const auto& e : entries())
        if (name == e.name)
            return e.function;
    return nullptr;
}

std::vector<std::string> StandInReaper::functionNames()
{
    std::vector<std::string> names;
    for (const auto& e : entries())
        names.emplace_back (e.name);
    return names;
}

std::size_t StandInReaper::countCalls (std::string_view name) const
{
    std::size_t count = 0;
    // The name must be followed directly by the bracket, so counting "GetTrack" leaves out
    // "GetTrackMediaItem(...)".
    for (const auto& line : calls)
        if (line.size() > name.size() && line.compare (0, name.size(), name) == 0 && line[name.size()] == '(')
            ++count;
    return count;
}

bool StandInReaper::called (std::string_view line) const
{
    // The whole line must match as enter() builds it, with arguments separated by a comma and a
    // space, such as "Name(1, 2)".
    for (const auto& call : calls)
        if (call == line)
            return true;
    return false;
}

bool StandInReaper::enter (std::string_view name, const std::vector<std::string>& arguments)
{
    std::string line (name);
    line += '(';
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line += (i > 0 ? ", " : "") + arguments[i];
    line += ')';
    // Logged before the refusal is looked up, so refused calls are counted too.
    calls.push_back (std::move (line));
    const auto refusal = refusals.find (name);
    if (refusal == refusals.end())
        return false;
    // The number is how many calls still pass before refusals begin: with 2, the first two calls
    // return false and the third and later ones return true. With 0, the first call is already
    // refused.
    if (refusal->second > 0)
    {
        --refusal->second;
        return false;
    }
    return true;
}

const std::string* StandInReaper::actionText (int command) const
{
    const auto found = actions.find (command);
    // Null means the command is unknown. Otherwise the pointer leads into the stored entry, so
    // adding the command again changes the text behind it.
    return found == actions.end() ? nullptr : &found->second.first;
}

void StandInReaper::runAction (int command, Project& project)
{
    const auto found = actions.find (command);
    // An unknown command does nothing, and neither does one added without an effect; calling an
    // empty std::function would throw.
    if (found != actions.end() && found->second.second)
        found->second.second (project);
}

} // namespace velmora::test
