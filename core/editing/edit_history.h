#pragma once

// The undo history of one open song: immutable snapshots, each with the label of the edit
// that made it, and the current one. It also keeps the highest marker and section ids ever
// given while the song is open, so an id of an undone edit is never given again, and the
// revision id on disk, which tells whether the song has unsaved changes. Message thread only.

#include "core/beatmap/beat_map.h"
#include "core/editing/command.h"
#include "core/editing/cue_index.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora
{

/** One entry of the history. */
struct EditStep
{
    std::shared_ptr<const BeatMap> snapshot; ///< never null inside a history
    std::string label;                       ///< empty for the snapshot a history started from
    /** The snapshot came from apply_command: its markers are in time order and pass the
        marker rules (the stamp only raises its counters), which lets the next edit look at
        what it changed alone. */
    bool checked = false;
};

/** What apply and push give. */
struct EditOutcome
{
    bool applied = false;
    std::string refusal;                       ///< the sentence when not applied
    std::string label;                         ///< the edit's label, also when refused
    std::vector<std::int64_t> changedMarkers;  ///< from the command; empty for push
    std::vector<std::int64_t> changedSections; ///< from the command; empty for push
    std::int64_t skippedNear = 0;              ///< from the command; 0 for push
};

class EditHistory
{
public:
    /** An empty history keeping up to step_limit undoable edits (0 is taken as 1); revision
        ids from random_uuid and times from utc_now_text. */
    explicit EditHistory (std::uint64_t step_limit);

    /** The current snapshot; a null pointer when no song is open. */
    [[nodiscard]] const std::shared_ptr<const BeatMap>& current() const noexcept;
    /** The current snapshot's revision id differs from the one on disk; false without a song. */
    [[nodiscard]] bool is_modified() const noexcept;
    /** Moves to the step before; false at the oldest. */
    bool undo() noexcept;
    /** Moves to the step after; false at the newest. */
    bool redo() noexcept;
    /** The label of the edit undo would take back; empty at the oldest step. */
    [[nodiscard]] std::string undo_label() const;
    /** The label of the edit redo would make again; empty at the newest step. */
    [[nodiscard]] std::string redo_label() const;

    /** Starts afresh from the snapshot, the one on disk; a null pointer leaves no song open. */
    void reset (std::shared_ptr<const BeatMap> snapshot);
    /** Applies the command to the current snapshot, giving ids the command leaves at 0, and
        keeps the new map as a step (merged into the current one when asked for, the labels
        are equal and nothing can be redone). A refusal leaves the history as it was. */
    [[nodiscard]] EditOutcome apply (const Command& command, bool merge);
    /** Keeps a whole new map as a step; its sections get new ids where theirs were given
        before to other sections. Never merges. */
    [[nodiscard]] EditOutcome push (BeatMap map, const std::string& label);
    /** What a save must write: the current snapshot, or a copy whose next ids still reserve
        every id given in this history; null without a song. */
    [[nodiscard]] std::shared_ptr<const BeatMap> snapshot_for_save() const;

    //==============================================================================
    std::uint64_t stepLimit = 1;
    std::vector<EditStep> steps;
    std::size_t currentIndex = 0;
    std::string savedRevision;
    std::int64_t highestMarkerId = 0;
    std::int64_t highestSectionId = 0;
    std::function<std::string()> makeRevisionId;
    std::function<std::string()> makeModifiedTime;

private:
    /** Finds the current snapshot's markers by id; follows it at each edit. */
    CueIndex cueIndex;

    void stamp (BeatMap& map);
    void append (std::shared_ptr<const BeatMap> map, const std::string& label, bool checked);
};

} // namespace velmora
