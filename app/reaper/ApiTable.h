/*
 * Holds a table of typed function pointers, all null at first, and one list, for_each_function,
 * that pairs each pointer with its REAPER name and says whether the bridge can do without it.
 * ReaperBridge::bindApi walks that list, casts each address it gets to the slot's own type and
 * sets connected at the end; disconnect swaps in a fresh table. Callers use the pointers directly,
 * so a required one may be called once connected is true, while an optional one needs its own null
 * check. buffer_text turns what such calls write into a buffer into a string.
 */
#pragma once

// REAPER's functions as the bridge finds them by name, declared from their published signatures
// (no REAPER header is used). REAPER's handles (project, track, item, take, source, action
// section) are opaque pointers here. The first 39 functions are required: the bridge counts as
// connected only with all of them; the operations that use the last 11 check for them first.

#include "core/reaper/project.h"

#include <cstddef>
#include <string>

namespace velmora::reaper
{

using ProjectHandle = void*;
using TrackHandle = void*;
using TakeHandle = void*;
using SourceHandle = void*;
using SectionHandle = void*;

// A function's alias, field and visit line belong together. The address arrives as void* and is
// cast to the field's type, so neither compiler nor linker notices a signature that differs from
// REAPER's; the call itself would then go wrong. Assigning ApiTable {} is the reset, as it brings
// back every default below.
struct ApiTable
{
    // Equals the number of visit lines in for_each_function, 39 required and 11 optional, and has
    // to be changed by hand together with them.
    static constexpr int functionCount = 50;
    // Equals the number of visit lines that pass true. bindApi goes by those flags, not by this
    // number.
    static constexpr int requiredCount = 39;

    using CountTempoTimeSigMarkersFunction = int (*) (ProjectHandle project);
    using GetTempoTimeSigMarkerFunction = bool (*) (ProjectHandle project, int index, double* time, int* measure, double* beat, double* bpm, int* numerator, int* denominator, bool* linear);
    using SetTempoTimeSigMarkerFunction = bool (*) (ProjectHandle project, int index, double time, int measure, double beat, double bpm, int numerator, int denominator, bool linear);
    using DeleteTempoTimeSigMarkerFunction = bool (*) (ProjectHandle project, int index);
    using TimeMap_GetMeasureInfoFunction = double (*) (ProjectHandle project, int measure, double* startQn, double* endQn, int* numerator, int* denominator, double* bpm);
    using CountProjectMarkersFunction = int (*) (ProjectHandle project, int* markers, int* regions);
    using EnumProjectMarkers3Function = int (*) (ProjectHandle project, int index, bool* region, double* start, double* end, const char** name, int* number, int* colour);
    using DeleteProjectMarkerByIndexFunction = bool (*) (ProjectHandle project, int index);
    using AddProjectMarker2Function = int (*) (ProjectHandle project, bool region, double start, double end, const char* name, int wantNumber, int colour);
    using ColorToNativeFunction = int (*) (int red, int green, int blue);
    using GetSetProjectInfo_StringFunction = bool (*) (ProjectHandle project, const char* name, char* value, bool set);
    using GetSetProjectInfoFunction = double (*) (ProjectHandle project, const char* name, double value, bool set);
    using GetProjExtStateFunction = int (*) (ProjectHandle project, const char* section, const char* key, char* value, int size);
    using SetProjExtStateFunction = int (*) (ProjectHandle project, const char* section, const char* key, const char* value);
    using CountMediaItemsFunction = int (*) (ProjectHandle project);
    using GetMediaItemFunction = ItemHandle (*) (ProjectHandle project, int index);
    using GetMediaItemInfo_ValueFunction = double (*) (ItemHandle item, const char* name);
    using SetMediaItemInfo_ValueFunction = bool (*) (ItemHandle item, const char* name, double value);
    using CountTrackMediaItemsFunction = int (*) (TrackHandle track);
    using GetTrackMediaItemFunction = ItemHandle (*) (TrackHandle track, int index);
    using GetActiveTakeFunction = TakeHandle (*) (ItemHandle item);
    using GetMediaItemTakeInfo_ValueFunction = double (*) (TakeHandle take, const char* name);
    using GetMediaItemTake_SourceFunction = SourceHandle (*) (TakeHandle take);
    using GetMediaSourceFileNameFunction = void (*) (SourceHandle source, char* buffer, int size);
    using GetMediaSourceTypeFunction = void (*) (SourceHandle source, char* buffer, int size);
    using GetMediaSourceLengthFunction = double (*) (SourceHandle source, bool* inQuarterNotes);
    using Main_OnCommandExFunction = void (*) (int command, int flag, ProjectHandle project);
    using Undo_BeginBlock2Function = void (*) (ProjectHandle project);
    using Undo_EndBlock2Function = void (*) (ProjectHandle project, const char* label, int flags);
    using Undo_CanUndo2Function = const char* (*) (ProjectHandle project);
    using Undo_DoUndo2Function = int (*) (ProjectHandle project);
    using PreventUIRefreshFunction = void (*) (int count);
    using UpdateTimelineFunction = void (*) ();
    using UpdateArrangeFunction = void (*) ();
    using GetPlayStateExFunction = int (*) (ProjectHandle project);
    using GetPlayPosition2ExFunction = double (*) (ProjectHandle project);
    using GetCursorPositionExFunction = double (*) (ProjectHandle project);
    using ValidatePtr2Function = bool (*) (ProjectHandle project, void* pointer, const char* typeName);
    using EnumProjectsFunction = ProjectHandle (*) (int index, char* fileName, int size);
    using GetMediaSourceParentFunction = SourceHandle (*) (SourceHandle source);
    using PCM_Source_GetSectionInfoFunction = bool (*) (SourceHandle source, double* offset, double* length, bool* reversed);
    using GetTakeNumStretchMarkersFunction = int (*) (TakeHandle take);
    using kbd_getTextFromCmdFunction = const char* (*) (int command, SectionHandle section);
    using SectionFromUniqueIDFunction = SectionHandle (*) (int id);
    using CountTracksFunction = int (*) (ProjectHandle project);
    using GetTrackFunction = TrackHandle (*) (ProjectHandle project, int index);
    using TrackFX_GetCountFunction = int (*) (TrackHandle track);
    using TrackFX_GetFXNameFunction = bool (*) (TrackHandle track, int effect, char* buffer, int size);
    using Master_GetPlayRateFunction = double (*) (ProjectHandle project);
    using format_timestr_posFunction = void (*) (double time, char* buffer, int size, int mode);

    CountTempoTimeSigMarkersFunction CountTempoTimeSigMarkers = nullptr;
    // On false the out values are dropped, and tempo_marker answers with time 0, 120 bpm and the
    // signature 0/0.
    GetTempoTimeSigMarkerFunction GetTempoTimeSigMarker = nullptr;
    SetTempoTimeSigMarkerFunction SetTempoTimeSigMarker = nullptr;
    DeleteTempoTimeSigMarkerFunction DeleteTempoTimeSigMarker = nullptr;
    // The return value is the measure's start in seconds, the only part measure_start hands on.
    // format_position takes the middle of two such starts: 4.0 and 6.0 give 5.0, well away from
    // either bar line.
    TimeMap_GetMeasureInfoFunction TimeMap_GetMeasureInfo = nullptr;
    // The bridge uses the returned total, because marker indexes run over markers and regions
    // together.
    CountProjectMarkersFunction CountProjectMarkers = nullptr;
    // Returns 0 when there is no marker at that index. The name is a pointer to text REAPER owns,
    // so marker() copies it into a string at once and takes null as an empty name.
    EnumProjectMarkers3Function EnumProjectMarkers3 = nullptr;
    DeleteProjectMarkerByIndexFunction DeleteProjectMarkerByIndex = nullptr;
    // add_marker passes -1 as wantNumber, which leaves the choice of number to REAPER.
    AddProjectMarker2Function AddProjectMarker2 = nullptr;
    // The result alone is not yet a marker colour: native_colour also sets bit 0x1000000 in it.
    ColorToNativeFunction ColorToNative = nullptr;
    // Takes no buffer size, so the caller must offer enough room for whatever the named value
    // holds; marker() gives 256 bytes for a marker's GUID.
    GetSetProjectInfo_StringFunction GetSetProjectInfo_String = nullptr;
    GetSetProjectInfoFunction GetSetProjectInfo = nullptr;
    // The size counts the closing zero, so a result of size - 1 or more may mean a cut value.
    // ext_state takes anything below 1 as no value.
    GetProjExtStateFunction GetProjExtState = nullptr;
    SetProjExtStateFunction SetProjExtState = nullptr;
    CountMediaItemsFunction CountMediaItems = nullptr;
    GetMediaItemFunction GetMediaItem = nullptr;
    GetMediaItemInfo_ValueFunction GetMediaItemInfo_Value = nullptr;
    SetMediaItemInfo_ValueFunction SetMediaItemInfo_Value = nullptr;
    CountTrackMediaItemsFunction CountTrackMediaItems = nullptr;
    GetTrackMediaItemFunction GetTrackMediaItem = nullptr;
    // Null for an item without a take; read_item then stops before any call that needs one.
    GetActiveTakeFunction GetActiveTake = nullptr;
    GetMediaItemTakeInfo_ValueFunction GetMediaItemTakeInfo_Value = nullptr;
    GetMediaItemTake_SourceFunction GetMediaItemTake_Source = nullptr;
    // Returns no length, so the end of the text has to be found in the buffer, which is the work
    // of buffer_text.
    GetMediaSourceFileNameFunction GetMediaSourceFileName = nullptr;
    GetMediaSourceTypeFunction GetMediaSourceType = nullptr;
    // The flag changes the unit of the result. When it comes back true the number is in quarter
    // notes and must not be used as seconds.
    GetMediaSourceLengthFunction GetMediaSourceLength = nullptr;
    Main_OnCommandExFunction Main_OnCommandEx = nullptr;
    // Each begin needs its Undo_EndBlock2, on failure paths too, or the block stays open.
    Undo_BeginBlock2Function Undo_BeginBlock2 = nullptr;
    Undo_EndBlock2Function Undo_EndBlock2 = nullptr;
    // The label of the step that undo would take back, or null when there is none, which
    // undo_label turns into an empty string.
    Undo_CanUndo2Function Undo_CanUndo2 = nullptr;
    Undo_DoUndo2Function Undo_DoUndo2 = nullptr;
    // Adds to a counter rather than setting a switch: prevent_refresh sends 1 and later -1, and
    // the two must balance or REAPER's display stays frozen.
    PreventUIRefreshFunction PreventUIRefresh = nullptr;
    UpdateTimelineFunction UpdateTimeline = nullptr;
    UpdateArrangeFunction UpdateArrange = nullptr;
    GetPlayStateExFunction GetPlayStateEx = nullptr;
    GetPlayPosition2ExFunction GetPlayPosition2Ex = nullptr;
    GetCursorPositionExFunction GetCursorPositionEx = nullptr;
    // Tells whether a handle still names a live object of the given type in that project, so a
    // kept or foreign handle can be checked before use.
    ValidatePtr2Function ValidatePtr2 = nullptr;
    // Index -1 asks for the current project; null and 0 for the name buffer skip its file name.
    // Although required, findProject checks it for null, because that can run while the table is
    // only partly bound.
    EnumProjectsFunction EnumProjects = nullptr;
    // Without it read_item cannot look inside a section and records the section itself as the
    // source.
    GetMediaSourceParentFunction GetMediaSourceParent = nullptr; ///< optional from here on
    // Without it sections are still unwrapped, but their offset and direction are not taken into
    // account.
    PCM_Source_GetSectionInfoFunction PCM_Source_GetSectionInfo = nullptr;
    GetTakeNumStretchMarkersFunction GetTakeNumStretchMarkers = nullptr;
    // has_command needs this and SectionFromUniqueID, and answers false when either is null.
    kbd_getTextFromCmdFunction kbd_getTextFromCmd = nullptr;
    SectionFromUniqueIDFunction SectionFromUniqueID = nullptr;
    // This, GetTrack and the two TrackFX functions serve the search for the plug-in's track by
    // effect name. If one of the four is null, findOwnTrack skips that search and relies on the
    // host's answer alone.
    CountTracksFunction CountTracks = nullptr;
    GetTrackFunction GetTrack = nullptr;
    TrackFX_GetCountFunction TrackFX_GetCount = nullptr;
    TrackFX_GetFXNameFunction TrackFX_GetFXName = nullptr;
    // When null, playRate answers 1.0.
    Master_GetPlayRateFunction Master_GetPlayRate = nullptr;
    // When null, format_position answers with an empty string.
    format_timestr_posFunction format_timestr_pos = nullptr;

    /** Set only when every required function was found. */
    bool connected = false;
};

/** Calls visit (name, pointer slot, required) for each function, in table order. */
template <typename Visit>
void for_each_function (ApiTable& table, Visit&& visit);

/** A text REAPER wrote into a buffer: up to its first zero byte, and never past size bytes. */
[[nodiscard]] std::string buffer_text (const char* buffer, std::size_t size);

//==================================================================================================

template <typename Visit>
void for_each_function (ApiTable& table, Visit&& visit)
{
    // The text is the exact name REAPER is asked for, so a misspelt one simply comes back null.
    // The slot goes by reference, which lets the visitor both store the address and learn its
    // type. True belongs to functions that the bridge calls without a null check: with one of them
    // missing, connected stays false.
    visit ("CountTempoTimeSigMarkers", table.CountTempoTimeSigMarkers, true);
    visit ("GetTempoTimeSigMarker", table.GetTempoTimeSigMarker, true);
    visit ("SetTempoTimeSigMarker", table.SetTempoTimeSigMarker, true);
    visit ("DeleteTempoTimeSigMarker", table.DeleteTempoTimeSigMarker, true);
    visit ("TimeMap_GetMeasureInfo", table.TimeMap_GetMeasureInfo, true);
    visit ("CountProjectMarkers", table.CountProjectMarkers, true);
    visit ("EnumProjectMarkers3", table.EnumProjectMarkers3, true);
    visit ("DeleteProjectMarkerByIndex", table.DeleteProjectMarkerByIndex, true);
    visit ("AddProjectMarker2", table.AddProjectMarker2, true);
    visit ("ColorToNative", table.ColorToNative, true);
    visit ("GetSetProjectInfo_String", table.GetSetProjectInfo_String, true);
    visit ("GetSetProjectInfo", table.GetSetProjectInfo, true);
    visit ("GetProjExtState", table.GetProjExtState, true);
    visit ("SetProjExtState", table.SetProjExtState, true);
    visit ("CountMediaItems", table.CountMediaItems, true);
    visit ("GetMediaItem", table.GetMediaItem, true);
    visit ("GetMediaItemInfo_Value", table.GetMediaItemInfo_Value, true);
    visit ("SetMediaItemInfo_Value", table.SetMediaItemInfo_Value, true);
    visit ("CountTrackMediaItems", table.CountTrackMediaItems, true);
    visit ("GetTrackMediaItem", table.GetTrackMediaItem, true);
    visit ("GetActiveTake", table.GetActiveTake, true);
    visit ("GetMediaItemTakeInfo_Value", table.GetMediaItemTakeInfo_Value, true);
    visit ("GetMediaItemTake_Source", table.GetMediaItemTake_Source, true);
    visit ("GetMediaSourceFileName", table.GetMediaSourceFileName, true);
    visit ("GetMediaSourceType", table.GetMediaSourceType, true);
    visit ("GetMediaSourceLength", table.GetMediaSourceLength, true);
    visit ("Main_OnCommandEx", table.Main_OnCommandEx, true);
    visit ("Undo_BeginBlock2", table.Undo_BeginBlock2, true);
    visit ("Undo_EndBlock2", table.Undo_EndBlock2, true);
    visit ("Undo_CanUndo2", table.Undo_CanUndo2, true);
    visit ("Undo_DoUndo2", table.Undo_DoUndo2, true);
    visit ("PreventUIRefresh", table.PreventUIRefresh, true);
    visit ("UpdateTimeline", table.UpdateTimeline, true);
    visit ("UpdateArrange", table.UpdateArrange, true);
    visit ("GetPlayStateEx", table.GetPlayStateEx, true);
    visit ("GetPlayPosition2Ex", table.GetPlayPosition2Ex, true);
    visit ("GetCursorPositionEx", table.GetCursorPositionEx, true);
    visit ("ValidatePtr2", table.ValidatePtr2, true);
    visit ("EnumProjects", table.EnumProjects, true);
    // From here a null slot leaves connected true, so code that uses one of these must test it
    // first and have an answer ready without it. Moving a line across this border changes both
    // counts above and what callers must check.
    visit ("GetMediaSourceParent", table.GetMediaSourceParent, false);
    visit ("PCM_Source_GetSectionInfo", table.PCM_Source_GetSectionInfo, false);
    visit ("GetTakeNumStretchMarkers", table.GetTakeNumStretchMarkers, false);
    visit ("kbd_getTextFromCmd", table.kbd_getTextFromCmd, false);
    visit ("SectionFromUniqueID", table.SectionFromUniqueID, false);
    visit ("CountTracks", table.CountTracks, false);
    visit ("GetTrack", table.GetTrack, false);
    visit ("TrackFX_GetCount", table.TrackFX_GetCount, false);
    visit ("TrackFX_GetFXName", table.TrackFX_GetFXName, false);
    visit ("Master_GetPlayRate", table.Master_GetPlayRate, false);
    visit ("format_timestr_pos", table.format_timestr_pos, false);
}

} // namespace velmora::reaper
