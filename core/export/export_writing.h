#pragma once

// Writing an export plan: the WAV files stream first into temporary files, then every file is
// put in place in kind order. A cancel before the second pass leaves no file of the export.

#include "core/export/export_plan.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora
{

/** What writing an export did. */
struct ExportOutcome
{
    std::vector<std::filesystem::path> written; ///< in kind order
    std::vector<std::string> writtenTitles;     ///< each written file's title and what writing added
    std::vector<std::string> notWritten;        ///< "<file name>: <reason>", or the sentence that stopped it all
    std::string message;                        ///< the result for the user
    bool cancelled = false;
};

/** The export's progress: the share of the work done, 0 to 1, and what is being written. */
using ExportProgress = std::function<void (double fraction, const std::string& text)>;

/** Writes the plan's files into their folder. Never throws for anything that concerns one file:
    the outcome tells. `progress` may be empty and `cancel` null; the flag is read while the WAV
    files stream and once after, never during the commit pass.
    @throws std::bad_alloc when there is not even the memory to tell what became of a file;
    the files of the export are then not put in place. */
[[nodiscard]] ExportOutcome write_export (const ExportPlan& plan, const ExportProgress& progress, const std::atomic<bool>* cancel);

} // namespace velmora
