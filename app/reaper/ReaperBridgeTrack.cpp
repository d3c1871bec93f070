/*
 * Finds the track the plug-in sits on and reads its items into plain TrackItem records. trackItems
 * asks findOwnTrack, which trusts the host's answer if REAPER validates it and otherwise searches
 * the tracks for an effect name; read_item then follows each item to its take and its source.
 * Nothing is cached, so each call shows the project as it is then.
 */
#include "app/reaper/ReaperBridge.h"

#include "app/reaper/ApiTable.h"
#include "app/reaper/IReaperHostApplication.h"

#include <vector>

namespace vm_app
{
namespace
{

constexpr int sourceTextSize = 4096;
constexpr int effectNameSize = 512;
// Bounds the unwrapping, so a chain of parents that never ends cannot hang the caller. With nine
// nested sections the ninth is recorded as the source, with type "SECTION".
constexpr int sectionLevels = 8;

std::string source_text (void (*read) (velmora::reaper::SourceHandle, char*, int), velmora::reaper::SourceHandle source)
{
    // Zero-filled, so a reader that writes nothing yields an empty string.
    std::vector<char> buffer (sourceTextSize, '\0');
    read (source, buffer.data(), sourceTextSize);
    return velmora::reaper::buffer_text (buffer.data(), buffer.size());
}

// The effect names of one track that mark it as the plug-in's own.
bool carries_velmora (const velmora::reaper::ApiTable& api, velmora::reaper::TrackHandle track)
{
    // Calls two optional functions unchecked; findOwnTrack makes sure of them first.
    const int effects = api.TrackFX_GetCount (track);
    for (int effect = 0; effect < effects; ++effect)
    {
        std::vector<char> name (effectNameSize, '\0');
        if (api.TrackFX_GetFXName (track, effect, name.data(), effectNameSize)
            && velmora::reaper::buffer_text (name.data(), name.size()).find ("Velmora") != std::string::npos)
            return true;
    }
    return false;
}

// Reads one item, its take and its source, unwrapping sections.
velmora::TrackItem read_item (const velmora::reaper::ApiTable& api, velmora::reaper::ItemHandle handle)
{
    velmora::TrackItem item;
    item.item = handle;
    item.position = api.GetMediaItemInfo_Value (handle, "D_POSITION");
    item.length = api.GetMediaItemInfo_Value (handle, "D_LENGTH");
    auto* const take = api.GetActiveTake (handle);
    item.hasTake = take != nullptr;
    if (take == nullptr)
    {
        item.sourceType = "EMPTY";
        return item;
    }
    item.startOffset = api.GetMediaItemTakeInfo_Value (take, "D_STARTOFFS");
    item.playRate = api.GetMediaItemTakeInfo_Value (take, "D_PLAYRATE");
    if (api.GetTakeNumStretchMarkers != nullptr)
        item.stretchMarkers = api.GetTakeNumStretchMarkers (take);
    auto* source = api.GetMediaItemTake_Source (take);
    // The item keeps its take values, while type, file and length stay at their defaults.
    if (source == nullptr)
        return item;

    for (int level = 0; level < sectionLevels; ++level)
    {
        if (source_text (api.GetMediaSourceType, source) != "SECTION" || api.GetMediaSourceParent == nullptr)
            break;
        item.section = true;
        double offset = 0.0;
        double length = 0.0;
        bool backwards = false;
        if (api.PCM_Source_GetSectionInfo != nullptr && api.PCM_Source_GetSectionInfo (source, &offset, &length, &backwards))
        {
            // Nested offsets add up: a take offset of 1.0 in sections starting at 2.0 and 0.5
            // gives 3.5.
            item.startOffset += offset;
            item.reversed = item.reversed || backwards;
        }
        source = api.GetMediaSourceParent (source);
        // A section without a parent still counts as a section, but has no file to name.
        if (source == nullptr)
            return item;
    }

    item.sourceType = source_text (api.GetMediaSourceType, source);
    item.file = source_text (api.GetMediaSourceFileName, source);
    bool inQuarterNotes = false;
    const double length = api.GetMediaSourceLength (source, &inQuarterNotes);
    // A length in quarter notes is no number of seconds, so it is stored as 0.0.
    item.sourceLength = inQuarterNotes ? 0.0 : length;
    return item;
}

} // namespace

void* ReaperBridge::findOwnTrack() const
{
    if (! connected())
        return nullptr;
    const auto& api = *table;
    auto* const project = findProject();
    auto* const parent = host->getReaperParent (1);
    // A parent that fails this check is not used, and the search by name below decides.
    if (parent != nullptr && api.ValidatePtr2 (project, parent, "MediaTrack*"))
        return parent;

    if (api.CountTracks == nullptr || api.GetTrack == nullptr || api.TrackFX_GetCount == nullptr
        || api.TrackFX_GetFXName == nullptr)
        return nullptr;
    void* marked = nullptr;
    // The count is asked again after every track, as tracks may come and go meanwhile.
    for (int index = 0; index < api.CountTracks (project); ++index)
    {
        auto* const track = api.GetTrack (project, index);
        // If a track is inserted during the search, the marked one can move from index 1 to 2 and
        // turn up again; comparing handles keeps it from counting as a second match.
        if (track == nullptr || track == marked || ! carries_velmora (api, track))
            continue;
        // Two marked tracks: the plug-in cannot tell which one it is on.
        if (marked != nullptr)
            return nullptr;
        marked = track;
    }
    // Still null when no track matched.
    return marked;
}

std::vector<velmora::TrackItem> ReaperBridge::trackItems() const
{
    std::vector<velmora::TrackItem> items;
    auto* const track = findOwnTrack();
    // An empty list can therefore mean no known track as well as a track without items.
    if (track == nullptr)
        return items;
    const auto& api = *table;
    const int count = api.CountTrackMediaItems (track);
    // The count was read once, so an item gone since then may come back null and is skipped.
    for (int index = 0; index < count; ++index)
        if (auto* const item = api.GetTrackMediaItem (track, index))
            items.push_back (read_item (api, item));
    return items;
}

} // namespace vm_app
