#pragma once

// The automatic-markers panel's settings turned into one marker-making command over the
// editor's current selection, or into the sentence that says what is missing; and the rows
// the timeline previews before anything is added.

#include "core/editing/command.h"
#include "core/markers/auto_marker_result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

class EditorModel;

/** The panel's settings, kept by the processor. Whole numbers out of their range count as
    their defaults, apart from kind, which is refused. */
struct AutoMarkerForm
{
    std::int32_t kind = 0;   ///< 0 hits, 1 bar starts, 2 section starts, 3 cue suggestions
    std::int32_t range = 0;  ///< 0 the whole song, 1 the selected section, 2 first to last selected marker
    std::int32_t runs = 0;   ///< hits: HitRuns start (0) or hits (1)
    std::int64_t every = 1;  ///< bar starts: every how many bars
    bool signatureChangesOnly = false;
    bool sections = true;    ///< cue suggestions: the kinds to suggest
    bool fills = true;
    bool hits = true;
    bool vocals = true;
    std::int32_t density = 1; ///< CueDensity few (0), normal (1), many (2)
    std::string pattern {};   ///< name pattern; empty for the default
    std::int32_t colouring = 2; ///< Colouring none (0), one (1), source (2)
    std::optional<std::string> colour {};
    bool skipNear = true;     ///< places with a marker near are skipped
    double nearSeconds = 0.05;

    bool operator== (const AutoMarkerForm&) const = default;
};

/** A command with an empty text, or no command with the refusal text. */
struct MarkerCommand
{
    std::optional<Command> command;
    std::string text;
};

/** One row of the marker preview. */
struct MarkerPreviewRow
{
    double t = 0.0;          ///< seconds
    std::string name;
    std::string colour;      ///< empty for none
    bool taken_away = false; ///< an earlier suggestion that the command would remove
};

/** The command the form makes over the model's song and selection, or the first refusal:
    "No song is open.", the range texts, "No lane is switched on, ...", and "Choose which
    markers to add." for a kind that is none of 0 to 3. Never throws. */
[[nodiscard]] MarkerCommand auto_marker_command (const AutoMarkerForm& form, const EditorModel& model);

/** The result's markers that are not near, then its taken-away suggestions, stably by time
    with the taken-away rows first at one time. A refused result has no rows. */
[[nodiscard]] std::vector<MarkerPreviewRow> candidate_rows (const AutoMarkerResult& result);

} // namespace velmora
