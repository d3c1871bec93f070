#pragma once

// The stand-in REAPER's functions, with REAPER's signatures; its handles (project, track, item,
// take, source, action section) are opaque pointers. They work on StandInReaper::active().

namespace velmora::test::stand_in
{

int CountTempoTimeSigMarkers (void* project);
bool GetTempoTimeSigMarker (void* project, int index, double* time, int* measure, double* beat, double* bpm,
                            int* numerator, int* denominator, bool* linear);
// An index of -1 adds a marker instead of changing one; StandInProject pairs it with a time of
// -1.0, so that measure and beat give the position.
bool SetTempoTimeSigMarker (void* project, int index, double time, int measure, double beat, double bpm,
                            int numerator, int denominator, bool linear);
bool DeleteTempoTimeSigMarker (void* project, int index);
// Returns the measure's start as a time; StandInProject::measure_start wants only that and passes
// null for every out pointer.
double TimeMap_GetMeasureInfo (void* project, int measure, double* startQn, double* endQn, int* numerator,
                               int* denominator, double* bpm);
int CountProjectMarkers (void* project, int* markers, int* regions);
// StandInProject takes a result of 0 to mean that there is no marker at the index.
int EnumProjectMarkers3 (void* project, int index, bool* region, double* start, double* end, const char** name,
                         int* number, int* colour);
bool DeleteProjectMarkerByIndex (void* project, int index);
int AddProjectMarker2 (void* project, bool region, double start, double end, const char* name, int wantNumber,
                       int colour);
int ColorToNative (int red, int green, int blue);
bool GetSetProjectInfo_String (void* project, const char* name, char* value, bool set);
double GetSetProjectInfo (void* project, const char* name, double value, bool set);
// The result is a length, which the caller compares with size to see whether the text may have
// been cut.
int GetProjExtState (void* project, const char* section, const char* key, char* value, int size);
int SetProjExtState (void* project, const char* section, const char* key, const char* value);
int CountMediaItems (void* project);
void* GetMediaItem (void* project, int index);
double GetMediaItemInfo_Value (void* item, const char* name);
bool SetMediaItemInfo_Value (void* item, const char* name, double value);
int CountTrackMediaItems (void* track);
void* GetTrackMediaItem (void* track, int index);
void* GetActiveTake (void* item);
double GetMediaItemTakeInfo_Value (void* take, const char* name);
void* GetMediaItemTake_Source (void* take);
void GetMediaSourceFileName (void* source, char* buffer, int size);
void GetMediaSourceType (void* source, char* buffer, int size);
double GetMediaSourceLength (void* source, bool* inQuarterNotes);
void Main_OnCommandEx (int command, int flag, void* project);
void Undo_BeginBlock2 (void* project);
void Undo_EndBlock2 (void* project, const char* label, int flags);
const char* Undo_CanUndo2 (void* project);
int Undo_DoUndo2 (void* project);
// REAPER adds the count to a running total, so each 1 needs a later -1.
void PreventUIRefresh (int count);
void UpdateTimeline();
void UpdateArrange();
int GetPlayStateEx (void* project);
double GetPlayPosition2Ex (void* project);
double GetCursorPositionEx (void* project);
bool ValidatePtr2 (void* project, void* pointer, const char* typeName);
void* EnumProjects (int index, char* fileName, int size);
void* GetMediaSourceParent (void* source);
bool PCM_Source_GetSectionInfo (void* source, double* offset, double* length, bool* reversed);
int GetTakeNumStretchMarkers (void* take);
const char* kbd_getTextFromCmd (int command, void* section);
void* SectionFromUniqueID (int id);
int CountTracks (void* project);
void* GetTrack (void* project, int index);
int TrackFX_GetCount (void* track);
bool TrackFX_GetFXName (void* track, int effect, char* buffer, int size);
double Master_GetPlayRate (void* project);
void format_timestr_pos (double time, char* buffer, int size, int mode);

} // namespace velmora::test::stand_in
