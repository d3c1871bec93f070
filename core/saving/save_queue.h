#pragma once

// The processor's saves: one in flight and at most one waiting, so the user can go on editing
// while a save runs on its job thread. Used on the message thread only.

#include "core/saving/map_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora
{

/** What a save is asked to do. */
struct SaveRequest
{
    std::filesystem::path path;
    bool replaceOther = false; ///< the user agreed to replace whatever file is at the path
    bool ownFile = false;      ///< the target becomes the map's own file; false writes a copy
};

/** A request as the queue keeps it. */
struct SaveEntry
{
    SaveRequest request;
    std::uint64_t songNumber = 0; ///< the processor's song number when the save was asked for
    std::string revisionId;       ///< of the snapshot to be saved
};

/** What the queue says when a save ends. */
struct FinishedSave
{
    std::optional<SaveEntry> entry; ///< empty when none was in flight
    bool sameSong = false;          ///< the entry's song is still the open one
    bool markSaved = false;         ///< the file is now the map's own saved file
    bool needConsent = false;       ///< another document is at the path: ask the user
    std::string error;              ///< the failure sentence, empty on success
    std::optional<SaveRequest> next; ///< to start now
    bool reportNow = false;         ///< call the after-save callback now with reportValue
    bool reportValue = false;       ///< true: saved
};

struct SaveQueue
{
    std::optional<SaveEntry> current; ///< the save in flight
    std::optional<SaveEntry> waiting; ///< the one save that waits
    bool awaited = false;             ///< a caller waits for the outcome of the saving

    /** The entry to start now, or nothing when a save is in flight: the new entry then waits,
        replacing any that already waited. */
    [[nodiscard]] std::optional<SaveEntry> request (const SaveRequest& request, std::uint64_t songNumber, const std::string& revisionId);

    /** Ends the save in flight with its outcome, given the current song number and the current
        map's revisionId; says what to start and report next. The waiting save is taken out of
        the queue either way. A save whose song was replaced meanwhile still hands on its
        failure, and a refused write over another document becomes a failure sentence then. */
    [[nodiscard]] FinishedSave finished (const SaveOutcome& outcome, std::uint64_t songNumber, const std::string& revisionId);

    /** Returns awaited and clears it. */
    [[nodiscard]] bool take_changed() noexcept;
};

} // namespace velmora
