#include "tests/support/stand_in_reaper.h"
#include "tests/support/stand_in_reaper_functions.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace velmora::test::stand_in
{
namespace
{

using Reaper = StandInReaper;

// These overloads turn an argument into its text in the call log. Character pointers show their
// text, while other pointers become just "handle" or "null", so a logged line does not depend on
// addresses and tests can compare it word for word.
std::string arg (int value) { return std::to_string (value); }
std::string arg (double value) { return py_repr (value); }
std::string arg (bool value) { return value ? "true" : "false"; }
std::string arg (const char* value) { return value != nullptr ? value : "null"; }
std::string arg (const void* value) { return value != nullptr ? "handle" : "null"; }

// Logs the call and answers true when it must fail. Callers put it first in their conditions,
// before the index and null checks, because || stops at the first true operand: a call with a bad
// index would otherwise leave no line in the log.
template <typename... Arguments>
bool refused (const char* name, Arguments... arguments)
{
    return Reaper::active().enter (name, {arg (arguments)...});
}

// REAPER takes a null project as its current one.
Reaper::Project& project_of (void* project)
{
    return project != nullptr ? *static_cast<Reaper::Project*> (project) : Reaper::active().current();
}

// The reference reaches into the live project, so writing through it changes what an undo block
// has to take back.
Reaper::State& state_of (void* project) { return project_of (project).state; }

/** Copies as much of the text as the buffer holds; returns the number of its bytes copied. */
std::size_t copy_text (const std::string& text, char* buffer, int size)
{
    // No buffer or no room counts as nothing copied, and it keeps room - 1 below from wrapping
    // around at size 0.
    if (buffer == nullptr || size <= 0)
        return 0;
    const auto room = static_cast<std::size_t> (size);
    // A text exactly as long as the buffer also comes here, since its zero byte would not fit.
    // With room for 4, "abcdef" gives "abcd" and 4 here, but "abc", a zero byte and 3 when texts
    // are terminated.
    if (! Reaper::active().terminateTexts && text.size() >= room)
    {
        std::memcpy (buffer, text.data(), room);
        return room;
    }
    const auto count = std::min (text.size(), room - 1);
    std::memcpy (buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

// Output pointers may be null, as a caller passes null for the values it does not want.
template <typename Value>
void put (Value* out, Value value)
{
    if (out != nullptr)
        *out = value;
}

// The sign is tested before the cast, since -1 as a size_t would become a huge number.
bool valid (int index, std::size_t size) { return index >= 0 && static_cast<std::size_t> (index) < size; }

// The beat attach modes live in the items, not in State, so an undo step has to gather them in
// item order. Item positions and lengths are not gathered, and undo leaves them as they are.
Reaper::State snapshot (Reaper::Project& project)
{
    auto state = project.state;
    // After an undo the live state still holds the modes of the step that was restored. Without
    // clearing, the new modes would land behind those and restore would read the old ones first.
    state.beatAttachModes.clear();
    for (const auto& item : project.items)
        state.beatAttachModes.push_back (item->beatAttachMode);
    return state;
}

// Modes go back by item index, so this relies on the items keeping their order since the snapshot.
// The shorter of the two lists ends the loop, which leaves items added later untouched.
void restore (Reaper::Project& project, const Reaper::State& state)
{
    project.state = state;
    for (std::size_t i = 0; i < project.items.size() && i < state.beatAttachModes.size(); ++i)
        project.items[i]->beatAttachMode = state.beatAttachModes[i];
}

// Its address is the handle of the main action section; the value is not read.
char mainSection = 0;

} // namespace

int CountTempoTimeSigMarkers (void* project)
{
    if (refused ("CountTempoTimeSigMarkers", project))
        return 0;
    return static_cast<int> (state_of (project).tempo.size());
}

bool GetTempoTimeSigMarker (void* project, int index, double* time, int* measure, double* beat, double* bpm,
                            int* numerator, int* denominator, bool* linear)
{
    const auto& state = state_of (project);
    if (refused ("GetTempoTimeSigMarker", project, index) || ! valid (index, state.tempo.size()))
        return false;
    const auto& marker = state.tempo[static_cast<std::size_t> (index)];
    // Markers store only their time. Measure and beat are worked out from the whole map on each
    // call, so they follow when an earlier marker changes.
    const auto [m, b] = measure_and_beat (state, marker.time);
    put (time, marker.time);
    put (measure, m);
    put (beat, b);
    put (bpm, marker.bpm);
    put (numerator, marker.numerator);
    put (denominator, marker.denominator);
    put (linear, marker.linear);
    return true;
}

// A negative index adds a marker, and an index in range replaces that one. A negative time means
// that measure and beat give the place instead.
bool SetTempoTimeSigMarker (void* project, int index, double time, int measure, double beat, double bpm,
                            int numerator, int denominator, bool linear)
{
    auto& state = state_of (project);
    if (refused ("SetTempoTimeSigMarker", project, index, time, measure, beat, bpm, numerator, denominator, linear))
        return false;
    if (index >= 0 && ! valid (index, state.tempo.size()))
        return false;
    reaper::TempoMarker marker;
    // This must come before the erase below: the position is worked out from the map as it stands,
    // with the marker being replaced still in it.
    marker.time = time >= 0.0 ? time : time_of_position (state, measure, beat);
    marker.bpm = bpm;
    marker.numerator = numerator;
    marker.denominator = denominator;
    marker.linear = linear;
    // Replacing is an erase and a fresh insert, because the new time may belong elsewhere in the
    // order. The marker's index can therefore change: moving index 0 of three markers behind the
    // others makes it index 2.
    if (index >= 0)
        state.tempo.erase (state.tempo.begin() + index);
    // Keeps the list in time order, which the index-based calls rely on. At an equal time the new
    // marker goes behind those already there.
    const auto at = std::upper_bound (state.tempo.begin(), state.tempo.end(), marker.time,
                                      [] (double t, const reaper::TempoMarker& m) { return t < m.time; });
    state.tempo.insert (at, marker);
    return true;
}

bool DeleteTempoTimeSigMarker (void* project, int index)
{
    auto& state = state_of (project);
    if (refused ("DeleteTempoTimeSigMarker", project, index) || ! valid (index, state.tempo.size()))
        return false;
    state.tempo.erase (state.tempo.begin() + index);
    return true;
}

// Returns the measure's start in project seconds. A refused call returns 0.0 and leaves the
// outputs as the caller set them.
double TimeMap_GetMeasureInfo (void* project, int measure, double* startQn, double* endQn, int* numerator,
                               int* denominator, double* bpm)
{
    if (refused ("TimeMap_GetMeasureInfo", project, measure))
        return 0.0;
    const auto info = measure_info (state_of (project), measure);
    put (startQn, info.startQn);
    put (endQn, info.endQn);
    put (numerator, info.numerator);
    put (denominator, info.denominator);
    put (bpm, info.bpm);
    return info.time;
}

// Returns markers and regions together, the range of indexes EnumProjectMarkers3 accepts; the
// outputs split that total. With 2 markers and 1 region it returns 3.
int CountProjectMarkers (void* project, int* markers, int* regions)
{
    if (refused ("CountProjectMarkers", project))
        return 0;
    const auto& all = state_of (project).markers;
    const auto regionCount = std::count_if (all.begin(), all.end(), [] (const auto& m) { return m.region; });
    put (regions, static_cast<int> (regionCount));
    put (markers, static_cast<int> (all.size()) - static_cast<int> (regionCount));
    return static_cast<int> (all.size());
}

// Returns the next index to ask for, or 0 past the end, so a caller can loop until 0: with two
// entries, indexes 0, 1 and 2 answer 1, 2 and 0.
int EnumProjectMarkers3 (void* project, int index, bool* region, double* start, double* end, const char** name,
                         int* number, int* colour)
{
    const auto& all = state_of (project).markers;
    if (refused ("EnumProjectMarkers3", project, index) || ! valid (index, all.size()))
        return 0;
    const auto& marker = all[static_cast<std::size_t> (index)];
    put (region, marker.region);
    put (start, marker.start);
    put (end, marker.end);
    // The name points into the stored marker, so the caller must copy it before markers are added,
    // deleted or undone.
    put (name, marker.name.c_str());
    put (number, marker.number);
    put (colour, marker.colour);
    return index + 1;
}

bool DeleteProjectMarkerByIndex (void* project, int index)
{
    auto& all = state_of (project).markers;
    if (refused ("DeleteProjectMarkerByIndex", project, index) || ! valid (index, all.size()))
        return false;
    // Later entries move down by one, so a caller deleting several by index should go from the
    // highest to the lowest.
    all.erase (all.begin() + index);
    return true;
}

int AddProjectMarker2 (void* project, bool region, double start, double end, const char* name, int wantNumber,
                       int colour)
{
    auto& target = project_of (project);
    auto& all = target.state.markers;
    if (refused ("AddProjectMarker2", project, region, start, end, name, wantNumber, colour))
        return -1;
    // Markers and regions are numbered apart: region 1 does not take the number 1 from a marker.
    const auto taken = [&] (int n) {
        return std::any_of (all.begin(), all.end(), [&] (const auto& m) { return m.region == region && m.number == n; });
    };
    int number = wantNumber >= 0 && ! taken (wantNumber) ? wantNumber : 1;
    if (wantNumber < 0 || number != wantNumber)
        while (taken (number))
            ++number;
    // The counter is padded to the 12 digits of a GUID's last group, so 7 becomes 000000000007. It
    // sits in the project and not in State, so an undo does not wind it back and a later marker
    // gets a new GUID. Two projects can still hold the same GUID, as each counts from 1.
    auto guid = std::to_string (target.nextGuid++);
    guid = "{5EED0000-0000-0000-0000-" + std::string (12 - std::min<std::size_t> (12, guid.size()), '0') + guid + "}";
    // A plain marker has no length, so the end passed in is ignored and its start is stored twice.
    reaper::ProjectMarker marker {region, start, region ? end : start, name != nullptr ? name : "", number, colour, guid};
    // Keeps the start order on which the marker indexes rest; at an equal start the new entry goes
    // last.
    const auto at = std::upper_bound (all.begin(), all.end(), start,
                                      [] (double t, const reaper::ProjectMarker& m) { return t < m.start; });
    all.insert (at, marker);
    return number;
}

int ColorToNative (int red, int green, int blue)
{
    if (refused ("ColorToNative", red, green, blue))
        return 0;
    // Red sits in the lowest byte: 255, 128, 0 gives 0x0080ff, or 33023. The masks keep a
    // component outside 0 to 255 from spilling into its neighbours.
    return (red & 0xff) | ((green & 0xff) << 8) | ((blue & 0xff) << 16);
}

// Answers just one question, the GUID of the marker at an index, asked as "MARKER_GUID:2". The
// index is the one EnumProjectMarkers3 uses, not the marker's displayed number. Setting is turned
// down.
bool GetSetProjectInfo_String (void* project, const char* name, char* value, bool set)
{
    if (refused ("GetSetProjectInfo_String", project, name, set) || set || name == nullptr)
        return false;
    const std::string_view key (name);
    const std::string_view prefix = "MARKER_GUID:";
    if (key.substr (0, prefix.size()) != prefix)
        return false;
    const auto& all = state_of (project).markers;
    const int index = std::atoi (std::string (key.substr (prefix.size())).c_str());
    if (! valid (index, all.size()) || all[static_cast<std::size_t> (index)].guid.empty())
        return false;
    const auto& guid = all[static_cast<std::size_t> (index)].guid;
    // The call carries no buffer size, so the caller must bring room for the whole GUID and its
    // zero byte: 39 bytes for those AddProjectMarker2 makes.
    std::memcpy (value, guid.c_str(), guid.size() + 1);
    return true;
}

double GetSetProjectInfo (void* project, const char* name, double value, bool set)
{
    auto& state = state_of (project);
    if (refused ("GetSetProjectInfo", project, name, value, set))
        return 0.0;
    const std::string_view key (name != nullptr ? name : "");
    // Both fields belong to State, so a change made here is taken back by undo. An unknown name
    // answers 0.0, which cannot be told from a field that holds 0.
    double* field = key == "PROJECT_TIMEBASE" ? &state.timebase
                    : key == "PROJECT_TIMEBASE_FLAGS" ? &state.timebaseFlags
                                                      : nullptr;
    if (field == nullptr)
        return 0.0;
    if (set)
        *field = value;
    return *field;
}

int GetProjExtState (void* project, const char* section, const char* key, char* value, int size)
{
    // Emptied before anything can fail, so a refused call or a missing key leaves an empty text
    // and not the buffer's old content.
    if (value != nullptr && size > 0)
        value[0] = '\0';
    if (refused ("GetProjExtState", section, key, size))
        return 0;
    const auto& sections = state_of (project).extState;
    const auto found = sections.find (section);
    if (found == sections.end())
        return 0;
    const auto entry = found->second.find (key);
    if (entry == found->second.end())
        return 0;
    const auto copied = copy_text (entry->second, value, size);
    // For a 10-byte value and a 4-byte buffer this is 10 in the first case and 3 in the second, or
    // 4 when texts are not terminated. A caller looking for a cut-off value has to cope with all
    // of them.
    return static_cast<int> (Reaper::active().extStateAnswersWholeLength ? entry->second.size() : copied);
}

int SetProjExtState (void* project, const char* section, const char* key, const char* value)
{
    if (refused ("SetProjExtState", section, key, value))
        return 0;
    auto& values = state_of (project).extState[section];
    // An empty or null value deletes the key, so an empty text is never stored through this call
    // and reads back like a missing key, as 0.
    if (value == nullptr || *value == '\0')
        values.erase (key);
    else
        values[key] = value;
    return 1;
}

int CountMediaItems (void* project)
{
    if (refused ("CountMediaItems", project))
        return 0;
    return static_cast<int> (project_of (project).items.size());
}

void* GetMediaItem (void* project, int index)
{
    auto& items = project_of (project).items;
    if (refused ("GetMediaItem", project, index) || ! valid (index, items.size()))
        return nullptr;
    // The handle is the item's own address. Items are held by unique_ptr, so it stays good when
    // the list grows.
    return items[static_cast<std::size_t> (index)].get();
}

double GetMediaItemInfo_Value (void* item, const char* name)
{
    if (refused ("GetMediaItemInfo_Value", item, name) || item == nullptr)
        return 0.0;
    const auto& it = *static_cast<Reaper::Item*> (item);
    const std::string_view key (name);
    return key == "D_POSITION" ? it.position : key == "D_LENGTH" ? it.length : key == "C_BEATATTACHMODE" ? it.beatAttachMode : 0.0;
}

// Writes straight into the item. Of the three fields, undo brings back only the beat attach mode,
// and a new position does not move the item within the project's list.
bool SetMediaItemInfo_Value (void* item, const char* name, double value)
{
    if (refused ("SetMediaItemInfo_Value", item, name, value) || item == nullptr)
        return false;
    auto& it = *static_cast<Reaper::Item*> (item);
    const std::string_view key (name);
    double* field = key == "D_POSITION" ? &it.position
                    : key == "D_LENGTH" ? &it.length
                    : key == "C_BEATATTACHMODE" ? &it.beatAttachMode
                                                : nullptr;
    if (field == nullptr)
        return false;
    *field = value;
    return true;
}

int CountTrackMediaItems (void* track)
{
    if (refused ("CountTrackMediaItems", track) || track == nullptr)
        return 0;
    return static_cast<int> (static_cast<Reaper::Track*> (track)->items.size());
}

void* GetTrackMediaItem (void* track, int index)
{
    if (refused ("GetTrackMediaItem", track, index) || track == nullptr)
        return nullptr;
    const auto& items = static_cast<Reaper::Track*> (track)->items;
    return valid (index, items.size()) ? items[static_cast<std::size_t> (index)] : nullptr;
}

void* GetActiveTake (void* item)
{
    if (refused ("GetActiveTake", item) || item == nullptr)
        return nullptr;
    // Null for an empty item; the take functions accept that null and answer 0, false or null.
    return static_cast<Reaper::Item*> (item)->take.get();
}

double GetMediaItemTakeInfo_Value (void* take, const char* name)
{
    if (refused ("GetMediaItemTakeInfo_Value", take, name) || take == nullptr)
        return 0.0;
    const auto& t = *static_cast<Reaper::Take*> (take);
    const std::string_view key (name);
    return key == "D_STARTOFFS" ? t.startOffset : key == "D_PLAYRATE" ? t.playRate : 0.0;
}

void* GetMediaItemTake_Source (void* take)
{
    if (refused ("GetMediaItemTake_Source", take) || take == nullptr)
        return nullptr;
    return static_cast<Reaper::Take*> (take)->source;
}

void GetMediaSourceFileName (void* source, char* buffer, int size)
{
    if (refused ("GetMediaSourceFileName", source, size) || source == nullptr)
        return;
    const auto& s = *static_cast<Reaper::Source*> (source);
    // A section has no file of its own and answers an empty text; the file is found by following
    // GetMediaSourceParent.
    copy_text (s.type == "SECTION" ? std::string() : s.file, buffer, size);
}

void GetMediaSourceType (void* source, char* buffer, int size)
{
    if (refused ("GetMediaSourceType", source, size) || source == nullptr)
        return;
    copy_text (static_cast<Reaper::Source*> (source)->type, buffer, size);
}

// The length alone does not tell its unit: the flag says whether it is in quarter notes or
// seconds.
double GetMediaSourceLength (void* source, bool* inQuarterNotes)
{
    if (refused ("GetMediaSourceLength", source) || source == nullptr)
        return 0.0;
    const auto& s = *static_cast<Reaper::Source*> (source);
    put (inQuarterNotes, s.lengthInQuarterNotes);
    return s.length;
}

void Main_OnCommandEx (int command, int flag, void* project)
{
    if (refused ("Main_OnCommandEx", command, flag, project))
        return;
    // The flag is logged but does not affect what the action does.
    Reaper::active().runAction (command, project_of (project));
}

void Undo_BeginBlock2 (void* project)
{
    auto& target = project_of (project);
    if (refused ("Undo_BeginBlock2", project))
        return;
    // Blocks can nest, and only the outermost one takes the snapshot. One taken by an inner block
    // would already contain the outer block's changes, and undo would not take those back.
    if (target.undoDepth++ == 0)
        target.blockStart = snapshot (target);
}

// An end without an open block is ignored, which keeps the depth from going below zero, for
// instance after a refused begin.
void Undo_EndBlock2 (void* project, const char* label, int flags)
{
    auto& target = project_of (project);
    if (refused ("Undo_EndBlock2", project, label, flags) || target.undoDepth == 0)
        return;
    // Only the outermost end records a step, with its own label: begin, begin, end "a", end "b"
    // leaves a single step "b". The step is recorded even when nothing changed in between.
    if (--target.undoDepth == 0)
        target.undoSteps.emplace_back (label != nullptr ? label : "", target.blockStart);
}

const char* Undo_CanUndo2 (void* project)
{
    const auto& target = project_of (project);
    if (refused ("Undo_CanUndo2", project) || target.undoSteps.empty())
        return nullptr;
    // Points into the newest step, so the label has to be read before that step is undone.
    return target.undoSteps.back().first.c_str();
}

int Undo_DoUndo2 (void* project)
{
    auto& target = project_of (project);
    if (refused ("Undo_DoUndo2", project) || target.undoSteps.empty())
        return 0;
    // Restoring comes before pop_back, as the state is read by reference from the step that
    // pop_back destroys. No redo step is kept.
    restore (target, target.undoSteps.back().second);
    target.undoSteps.pop_back();
    return 1;
}

// These three change nothing in the model; they are there so that tests can find the calls in the
// log.
void PreventUIRefresh (int count) { refused ("PreventUIRefresh", count); }
void UpdateTimeline() { refused ("UpdateTimeline"); }
void UpdateArrange() { refused ("UpdateArrange"); }

int GetPlayStateEx (void* project)
{
    if (refused ("GetPlayStateEx", project))
        return 0;
    return project_of (project).playState;
}

double GetPlayPosition2Ex (void* project)
{
    if (refused ("GetPlayPosition2Ex", project))
        return 0.0;
    return project_of (project).playPosition;
}

double GetCursorPositionEx (void* project)
{
    if (refused ("GetCursorPositionEx", project))
        return 0.0;
    return project_of (project).cursorPosition;
}

// The pointer is compared with the project's tracks and not dereferenced, so a stale one simply
// answers false. Types other than "MediaTrack*" answer false too.
bool ValidatePtr2 (void* project, void* pointer, const char* typeName)
{
    if (refused ("ValidatePtr2", project, pointer, typeName) || std::string_view (typeName) != "MediaTrack*")
        return false;
    const auto& tracks = project_of (project).tracks;
    return std::any_of (tracks.begin(), tracks.end(), [&] (const auto& t) { return t.get() == pointer; });
}

void* EnumProjects (int index, char* fileName, int size)
{
    auto& reaper = Reaper::active();
    if (refused ("EnumProjects", index, size))
        return nullptr;
    Reaper::Project* found = nullptr;
    // A negative index means the current project; from 0 on they come in the order they were
    // added. Past the last one the answer is null and the file name buffer is left alone.
    if (index < 0)
        found = &reaper.current();
    else if (valid (index, reaper.projects().size()))
        found = reaper.projects()[static_cast<std::size_t> (index)].get();
    if (found != nullptr)
        copy_text (found->fileName, fileName, size);
    return found;
}

void* GetMediaSourceParent (void* source)
{
    if (refused ("GetMediaSourceParent", source) || source == nullptr)
        return nullptr;
    return static_cast<Reaper::Source*> (source)->parent;
}

bool PCM_Source_GetSectionInfo (void* source, double* offset, double* length, bool* reversed)
{
    if (refused ("PCM_Source_GetSectionInfo", source) || source == nullptr)
        return false;
    const auto& s = *static_cast<Reaper::Source*> (source);
    // An ordinary source answers false and leaves the outputs untouched, so the caller must look
    // at the result before using them.
    if (s.type != "SECTION")
        return false;
    put (offset, s.sectionOffset);
    put (length, s.sectionLength);
    put (reversed, s.sectionReversed);
    return true;
}

int GetTakeNumStretchMarkers (void* take)
{
    if (refused ("GetTakeNumStretchMarkers", take) || take == nullptr)
        return 0;
    return static_cast<Reaper::Take*> (take)->stretchMarkers;
}

// The section must be the handle from SectionFromUniqueID (0). Anything else, like an unknown
// command, answers an empty text and not null.
const char* kbd_getTextFromCmd (int command, void* section)
{
    if (refused ("kbd_getTextFromCmd", command, section) || section != &mainSection)
        return "";
    const auto* text = Reaper::active().actionText (command);
    return text != nullptr ? text->c_str() : "";
}

void* SectionFromUniqueID (int id)
{
    if (refused ("SectionFromUniqueID", id) || id != 0)
        return nullptr;
    return &mainSection;
}

int CountTracks (void* project)
{
    if (refused ("CountTracks", project))
        return 0;
    return static_cast<int> (project_of (project).tracks.size());
}

void* GetTrack (void* project, int index)
{
    auto& tracks = project_of (project).tracks;
    if (refused ("GetTrack", project, index) || ! valid (index, tracks.size()))
        return nullptr;
    return tracks[static_cast<std::size_t> (index)].get();
}

int TrackFX_GetCount (void* track)
{
    if (refused ("TrackFX_GetCount", track) || track == nullptr)
        return 0;
    return static_cast<int> (static_cast<Reaper::Track*> (track)->effects.size());
}

bool TrackFX_GetFXName (void* track, int effect, char* buffer, int size)
{
    if (refused ("TrackFX_GetFXName", track, effect, size) || track == nullptr)
        return false;
    const auto& effects = static_cast<Reaper::Track*> (track)->effects;
    if (! valid (effect, effects.size()))
        return false;
    copy_text (effects[static_cast<std::size_t> (effect)], buffer, size);
    return true;
}

double Master_GetPlayRate (void* project)
{
    if (refused ("Master_GetPlayRate", project))
        return 0.0;
    return project_of (project).playRate;
}

// Mode 2 gives measure, beat and hundredths of a beat, counted from 1, 1 and 0. Other modes give
// the time with py_fixed and 3 places.
void format_timestr_pos (double time, char* buffer, int size, int mode)
{
    if (refused ("format_timestr_pos", time, size, mode))
        return;
    // Mode 2, measures and beats, of the current project only, as REAPER does.
    const auto& project = Reaper::active().current();
    const auto [measure, beat] = measure_and_beat (project.state, time);
    const double whole = std::floor (beat);
    // Cut off and not rounded, so the hundredths stay within 0 to 99. Measure index 4 at beat
    // 2.0625 with no offset reads "5.3.06"; the added zero keeps it from looking like 60
    // hundredths.
    const auto hundredths = static_cast<int> (std::floor ((beat - whole) * 100.0));
    std::string text = std::to_string (measure + 1 + project.measureOffset) + "."
                       + std::to_string (static_cast<int> (whole) + 1) + "." + (hundredths < 10 ? "0" : "")
                       + std::to_string (hundredths);
    if (! project.positionDisplay.empty())
        text = project.positionDisplay;
    copy_text (mode == 2 ? text : py_fixed (time, 3), buffer, size);
}

} // namespace velmora::test::stand_in
